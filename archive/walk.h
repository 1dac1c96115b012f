// The walk over an archive's members: each header in turn, each selected
// member listed or put out as the settings say.
#pragma once

#include <cstdint>
#include <cstdio>

struct pattern_node;

// Walks one archive and returns the number of failed members (and damaged
// headers). The stream stays open.
uint32_t walk_archive(std::FILE* archive, const pattern_node* patterns);
