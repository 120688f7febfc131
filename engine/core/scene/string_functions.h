// Byte-string helpers used by the core's loaders: extension tests, filter matching, the text
// model reader. Positions are 1-based where said.
#pragma once

#include <string>
#include <vector>

std::string Left(const std::string& s, int n);
std::string Right(const std::string& s, int n);
std::string Mid(const std::string& s, int pos, int n);
// 1-based position of sub at or after the 0-based offset start; 0 when there is none.
int Instr(const std::string& s, const std::string& sub, int start);
std::string Trim(const std::string& s);
int Len(const std::string& s);
std::string Chr(int n);
int Asc(const std::string& s);
std::string Replace(const std::string& s, const std::string& find, const std::string& with);
std::vector<std::string> SplitString(const std::string& s, char ch);
std::string SplitField(const std::string& s, const std::string& delim, int n);
