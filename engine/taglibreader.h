#pragma once

#include <string>

class RegularFile;
struct TagFields;

// Reads the tag of an opened regular file through TagLib: ID3v2.2 to 2.4 (MP3), Vorbis comments
// (FLAC, Ogg Vorbis, Opus), MP4 atoms, APE tags, picked by the name's extension and then by
// content. TagLib reads only through the open descriptor, never by the name.
// 1 when a tag with some field set was read into fields, -2 otherwise.
int readTagLibTag(const RegularFile &file, const std::string &path, TagFields &fields);
