/*
 * Stores left, top, width and height together with the derived inclusive right and bottom, and
 * every setter keeps all six in step; for example, left 10 with width 5 gives right 14. Each edge
 * setter either keeps the size and moves the opposite edge, or keeps the opposite edge and
 * recomputes the size.
 */
#pragma once
// Inclusive rectangles shared by the whole engine: right and bottom name the last pixel.

namespace velmora {

template <typename T>
class TRect {
 public:
  TRect() = default;
  TRect(T left, T top, T width, T height)
      : left_(left),
        top_(top),
        width_(width),
        height_(height),
        right_(left + width - 1),
        bottom_(top + height - 1) {}
  TRect(const TRect&) = default;
  TRect& operator=(const TRect&) = default;
  virtual ~TRect() = default;

  virtual T getLeft() const { return left_; }
  virtual T getTop() const { return top_; }
  virtual T getWidth() const { return width_; }
  virtual T getHeight() const { return height_; }
  virtual T getRight() const { return right_; }
  virtual T getBottom() const { return bottom_; }
  virtual T getArea() const { return width_ * height_; }

  // Without keepWidth the right edge stays put, so right 14 followed by setLeft(12) gives width 3;
  // with keepWidth, right moves to 16 instead.
  virtual void setLeft(T v, bool keepWidth) {
    left_ = v;
    if (keepWidth) {
      right_ = left_ + width_ - 1;
    } else {
      width_ = right_ - left_ + 1;
    }
  }
  virtual void setLeft(T v) { setLeft(v, false); }
  virtual void setTop(T v, bool keepHeight) {
    top_ = v;
    if (keepHeight) {
      bottom_ = top_ + height_ - 1;
    } else {
      height_ = bottom_ - top_ + 1;
    }
  }
  virtual void setTop(T v) { setTop(v, false); }
  // With keepWidth the whole rectangle shifts: width 5 followed by setRight(20) gives left 16.
  virtual void setRight(T v, bool keepWidth) {
    right_ = v;
    if (keepWidth) {
      left_ = v - width_ + 1;
    } else {
      width_ = v - left_ + 1;
    }
  }
  virtual void setRight(T v) { setRight(v, false); }
  virtual void setBottom(T v, bool keepHeight) {
    bottom_ = v;
    if (keepHeight) {
      top_ = v - height_ + 1;
    } else {
      height_ = v - top_ + 1;
    }
  }
  virtual void setBottom(T v) { setBottom(v, false); }
  virtual void setWidth(T v) {
    width_ = v;
    right_ = left_ + v - 1;
  }
  virtual void setHeight(T v) {
    height_ = v;
    bottom_ = top_ + v - 1;
  }

  bool operator==(const TRect& o) const {
    return left_ == o.left_ && top_ == o.top_ && width_ == o.width_ && height_ == o.height_ &&
           right_ == o.right_ && bottom_ == o.bottom_;
  }
  // True for the all-zero rectangle that means "not set" for drag areas.
  bool isZero() const {
    // TRect(0, 0, 0, 0) is not zero here, because its right and bottom become -1; all six fields
    // reach 0 only from the default state or through setters.
    return left_ == 0 && top_ == 0 && width_ == 0 && height_ == 0 && right_ == 0 && bottom_ == 0;
  }

 private:
  T left_{};
  T top_{};
  T width_{};
  T height_{};
  T right_{};
  T bottom_{};
};

}  // namespace velmora
