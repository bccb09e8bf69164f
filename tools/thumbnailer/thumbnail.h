#pragma once
// The file manager's picture of a model file, from the snapshot renderer:
//   Parse_Thumbnail_Options(args, options, error)  [--size N] INPUT OUTPUT; false: a usage error
//   Thumbnail_Snapshot(options)                     what the renderer is asked to draw
//   Square_Thumbnail(eye, size)                     the drawn model cut out and fitted in a square
// A file that does not open ends the process through the host with status 1, before anything
// is written; only OUTPUT is ever written (an import the cache lacks goes to a private folder).

#include <QImage>
#include <string>
#include <vector>

#include "snapshot.h"

struct Thumbnail_Options {
    int Size = 256;  // pixels, the square's side
    std::string Input, Output;
    bool Help = false;
};

inline constexpr int Min_Thumbnail_Size = 16, Max_Thumbnail_Size = 1024;

std::string Thumbnail_Usage();
bool Parse_Thumbnail_Options(const std::vector<std::string>& args, Thumbnail_Options& options,
                             std::string& error);

// One eye, turned three-quarters, lit and textured, drawn large enough that the square is made
// by shrinking, never by enlarging.
Snapshot_Options Thumbnail_Snapshot(const Thumbnail_Options& options);

// The smallest square around what was drawn (everything not the black background), with a
// margin, scaled to size x size; the middle of the frame when nothing was drawn.
QImage Square_Thumbnail(const QImage& eye, int size);
