// Turning shader records into a linked GL program.
//
// A shader record is what hosts pass for each stage: the stored text, its
// stored byte count, its text length and a 64-bit transform parameter. With
// parameter 0 the text is plain GLSL (the stored bytes, terminator included,
// or `length` characters when a length is given); with any other parameter it
// is the scrambled form of ShaderScrambler.h. A record without text is an
// absent stage.
#pragma once

#include <cstdint>
#include <string>

#include "Zoetra/GL/GLState.h"

namespace ZoetraGL {

struct ShaderRecord {
  const char* text = nullptr;
  int storedBytes = 0;
  int length = 0;
  int64_t parameter = 0;
};

// Reads a record as GLSL text. False with a reason in `error` when the record
// is malformed or its stored form does not decode.
bool DecodeShaderRecord(const ShaderRecord& record, std::string* glsl, std::string* error);

// Whether a record names no stage at all.
bool IsAbsentStage(const ShaderRecord& record);

// Compiles and links the vertex and fragment stages (an absent stage is left
// to fixed-function OpenGL; at least one must be present) in the current context. Answers the
// program name, or 0 with the decoder's, compiler's or linker's messages in
// `error`. No shader object outlives the call.
GLuint BuildProgram(const ShaderRecord& vertex, const ShaderRecord& fragment, std::string* error);

}  // namespace ZoetraGL
