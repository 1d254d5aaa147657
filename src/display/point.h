#pragma once
// Points shared by the whole engine (pixel and sub-pixel positions).

namespace velmora {

template <typename T>
class TPoint {
 public:
  TPoint() = default;
  TPoint(T x, T y) : x_(x), y_(y) {}
  TPoint(const TPoint&) = default;
  TPoint& operator=(const TPoint&) = default;
  virtual ~TPoint() = default;

  virtual T getX() const { return x_; }
  virtual T getY() const { return y_; }
  virtual void setX(T v) { x_ = v; }
  virtual void setY(T v) { y_ = v; }

  bool operator==(const TPoint& o) const { return x_ == o.x_ && y_ == o.y_; }

 private:
  T x_{};
  T y_{};
};

}  // namespace velmora
