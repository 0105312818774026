#pragma once
// The fill-and-verify pass and the memory test each want most of the RAM:
// only one of them runs at a time in this process.
enum class MemoryUser { None, Pass, Test };

// True when the memory was free and is now the user's.
bool ClaimMemory(MemoryUser user);
// Gives the memory back if the user holds it.
void ReleaseMemory(MemoryUser user);
MemoryUser MemoryHolder();
