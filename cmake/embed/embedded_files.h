#pragma once

// Files compiled into a program by gauge_embed_files (cmake/EmbedFiles.cmake):
// web pages, their scripts and styles, shipped without a file beside the
// program.

#include <span>
#include <string_view>

struct embedded_file {
    std::string_view name;   // as given to gauge_embed_files: "uplot/uPlot.iife.min.js"
    std::string_view bytes;  // followed by a 0 that is not part of them
};

struct embedded_folder {
    std::span<const embedded_file> files;

    // Null when no file has that name.
    const embedded_file* find(std::string_view name) const
    {
        for (const embedded_file& file : files) {
            if (file.name == name) {
                return &file;
            }
        }
        return nullptr;
    }
};
