// Plain decimal numbers of the text readers ("12", "-0.25", ".5", "5."), read without a library
// call where the arithmetic is exact. Each reader keeps its own rules for signs, blanks and the
// text around a number; these give the value the standard conversion gives, or say that the text
// needs it (an exponent, too many digits, no digit at all).
#pragma once

namespace decimal_text {

// The number at first: an optional '-', digits with at most one '.', at least one digit, the next
// byte no exponent letter. On success value is the correctly rounded result and the return is
// past the number; nullptr when the text is not of that form or the digits are too many to read
// exactly, and value is left alone.
const char* PlainDouble(const char* first, const char* last, double& value);
const char* PlainFloat(const char* first, const char* last, float& value);

}  // namespace decimal_text
