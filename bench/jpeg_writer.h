// JPEG files for the benchmarks' generated shows and pictures, written with
// libjpeg-turbo: the caller fills each row of 3-byte pixels.
#pragma once

#include <jpeglib.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace viv::bench {

// colourSpace: JCS_RGB or JCS_EXT_BGR. fillRow(y, row) writes width pixels.
inline std::string EncodeJpeg(int width, int height, int quality, J_COLOR_SPACE colourSpace,
                              const std::function<void(int y, uint8_t* row)>& fillRow) {
  std::vector<uint8_t> row(static_cast<size_t>(width) * 3);
  jpeg_compress_struct info;
  jpeg_error_mgr error;
  info.err = jpeg_std_error(&error);
  jpeg_create_compress(&info);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = static_cast<JDIMENSION>(width);
  info.image_height = static_cast<JDIMENSION>(height);
  info.input_components = 3;
  info.in_color_space = colourSpace;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, quality, TRUE);
  jpeg_start_compress(&info, TRUE);
  while (info.next_scanline < info.image_height) {
    fillRow(static_cast<int>(info.next_scanline), row.data());
    JSAMPROW pointer = row.data();
    jpeg_write_scanlines(&info, &pointer, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  std::string out(reinterpret_cast<char*>(buffer), size);
  std::free(buffer);
  return out;
}

}  // namespace viv::bench
