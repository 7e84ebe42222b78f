#pragma once
// The process's own memory, as the system counts it. Any thread.
namespace fw::memory {

// Resident memory in kB (Linux), 0 where the system does not say.
long residentKb();
// Hands the free memory the allocator still holds back to the system: after a burst of large
// allocations that are gone again (the start's files and decodes, a set piece's pictures).
// Takes a few milliseconds; does nothing where the allocator cannot.
void giveBack();

}  // namespace fw::memory
