// Conversions between the program's text (Windows-1252 bytes) and UTF-8,
// for the places where text leaves or enters through the desktop (window
// titles, message boxes, the clipboard, typed text).
#pragma once

#include <string>
#include <string_view>

// Every byte has a character: the five bytes that Windows-1252 leaves
// undefined become the C1 control of the same number.
std::string Utf8FromCp1252(std::string_view text);

// Characters without a Windows-1252 byte, and malformed UTF-8, become the
// replacement byte, or are dropped when it is 0.
std::string Cp1252FromUtf8(std::string_view text, char replacement);
