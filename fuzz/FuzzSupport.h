// What the fuzz targets share: a scratch folder of the process for the files
// that a reader must find on disk, a check that ends the run as a crash when
// a promise of the code under test is broken (the fuzzer then keeps the
// input), and the nesting depth of a property-list tree.
#pragma once

#include <plist/plist.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace Fuzz {

// A folder of this process, made on first use and removed with its files at exit.
const std::string& ScratchFolder();

// Writes `size` bytes to `path` in the scratch folder (its folders made),
// replacing what was there; answers the whole path.
std::string WriteScratchFile(const std::string& path, const uint8_t* data, size_t size);

// Aborts, naming `promise`, when `holds` is false.
void Require(bool holds, const char* promise);

// How deep the containers of `root` nest (1 for a root with no children), counted without recursion.
int TreeDepth(plist_t root);

}  // namespace Fuzz
