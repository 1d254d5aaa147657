#pragma once
// A variable's value: an integer or a byte string that converts itself on demand and
// keeps the converted form, so repeated reads do not reparse or reformat.

#include <cstdint>
#include <string>
#include <string_view>

namespace velmora {

class CVariant {
 public:
  CVariant() = default;
  virtual ~CVariant() = default;
  CVariant(const CVariant&) = default;
  CVariant& operator=(const CVariant&) = default;
  CVariant(CVariant&&) = default;
  CVariant& operator=(CVariant&&) = default;

  // The text, or the decimal form of the integer (cached).
  virtual const std::string& toString() const;
  // The integer, or the parse of the text (cached): strtoul rules, base 16 after "0x".
  virtual int32_t toInt() const;
  virtual void setString(std::string_view text);
  virtual void setInt(int32_t n);
  virtual bool isString() const { return isString_; }
  // Integers always; texts of decimal digits after an optional "-", or "0x" + hex digits.
  virtual bool isNumeric() const;
  virtual bool equalsInt(int32_t n) const { return isNumeric() && toInt() == n; }

  bool cacheValid() const { return cacheValid_; }

  // The conversions on their own, shared with the rest of the engine.
  static int32_t parseInt(std::string_view text);
  static bool isNumericText(std::string_view text);

 private:
  bool isString_ = false;
  mutable bool cacheValid_ = false;
  mutable std::string text_;
  mutable int32_t number_ = 0;
};

}  // namespace velmora
