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
#include <optional>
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

// The GLSL texts of a program's stages; an absent stage is left to
// fixed-function OpenGL. Equal sources build equal programs.
struct ProgramSource {
  std::optional<std::string> vertex;
  std::optional<std::string> fragment;

  bool operator==(const ProgramSource&) const = default;
  auto operator<=>(const ProgramSource&) const = default;
};

// Reads both stages' records. False with a reason per stage in `error` when a
// record is malformed or does not decode, or when no stage is given.
bool DecodeProgramSource(const ShaderRecord& vertex, const ShaderRecord& fragment, ProgramSource* source,
                         std::string* error);

// Compiles and links the stages of `source` in the current context. Answers
// the program name, or 0 with the compiler's or linker's messages in `error`.
// No shader object outlives the call.
GLuint BuildProgram(const ProgramSource& source, std::string* error);

}  // namespace ZoetraGL
