// A packaged table that cannot be indexed (the same path twice), so building the application
// context fails: the test executable built from it must exit with status 101.
#include "kestrow/packaged_table.h"

namespace {
const unsigned char kEmpty[] = {0x06};  // the Brotli stream of no bytes
const kestrow::PackagedFile kFiles[] = {{"/index.html", kEmpty, 1, 0},
                                        {"/index.html", kEmpty, 1, 0}};
}  // namespace

kestrow::PackagedTable kestrow_packaged_ui() { return {kFiles, 2}; }
