// Letter case of UTF-8 strings.
#include "platform/strings.h"

#include <gtest/gtest.h>

namespace {

TEST(Strings, UpperAndLowerConvertEveryCasedLetter) {
  struct Case {
    const char* text;
    const char* upper;
    const char* lower;
  };
  const Case cases[] = {
      {"Vendrel + Tarnel Shader Demo", "VENDREL + TARNEL SHADER DEMO", "vendrel + tarnel shader demo"},
      {"OBJ", "OBJ", "obj"},
      {"b3d 123 _-.", "B3D 123 _-.", "b3d 123 _-."},
      {"", "", ""},
      {"\xc3\xa9t\xc3\xa9", "\xc3\x89T\xc3\x89", "\xc3\xa9t\xc3\xa9"},                 // été
      {"\xc3\x84pfel \xc3\xb6l", "\xc3\x84PFEL \xc3\x96L", "\xc3\xa4pfel \xc3\xb6l"},  // Äpfel öl
      {"\xce\xb1\xce\x92", "\xce\x91\xce\x92", "\xce\xb1\xce\xb2"},                    // αΒ
  };
  for (const Case& c : cases) {
    EXPECT_EQ(platform::Upper(c.text), c.upper) << c.text;
    EXPECT_EQ(platform::Lower(c.text), c.lower) << c.text;
  }
}

TEST(Strings, BytesThatAreNotUtf8PassUnchanged) {
  const std::string text = "a\xff\xc3z";  // a stray byte and a sequence cut off
  EXPECT_EQ(platform::Upper(text), "A\xff\xc3Z");
  EXPECT_EQ(platform::Lower("\xc0\x81Q"), "\xc0\x81q");  // an overlong form is not a letter
}

}  // namespace
