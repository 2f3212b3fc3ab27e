// The fuzz targets' reading of their input as a command file: a byte 0x7F
// followed by a byte n stands for n * 257 + 1 more copies of the byte before
// it (of a space at the start), so that short inputs reach runs of white
// space, of digits or of any other byte, and lines, far longer than the
// pieces a line is read in. The file is cut at `longest` bytes.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

inline std::string stretched(const std::uint8_t* data, std::size_t size,
                             std::size_t longest) {
  std::string file;
  for (std::size_t i = 0; i < size && file.size() < longest; ++i) {
    if (data[i] != 0x7F || i + 1 == size) {
      file += static_cast<char>(data[i]);
      continue;
    }
    const char repeated = file.empty() ? ' ' : file.back();
    const std::size_t copies = data[++i] * std::size_t{257} + 1;
    file.append(std::min(copies, longest - file.size()), repeated);
  }
  return file;
}
