#pragma once

// Layout and limits of the .puz format, shared by the reader, the writer and the .ipuz converter.
namespace wordlark {

constexpr int kPuzHeaderSize = 52;
constexpr int kMaxPuzFileSize = 1048576;
constexpr int kMaxPuzSide = 60;
constexpr int kMaxPuzAnswerLength = 10;

} // namespace wordlark
