#pragma once
// The process's own memory, as the system counts it. Any thread.
namespace fw::memory {

// Resident memory in kB (Linux), 0 where the system does not say.
long residentKb();
// Hands the free memory the allocator still holds back to the system: after a burst of large
// allocations that are gone again (the start's files and decodes, a set piece's pictures).
// Takes a few milliseconds; does nothing where the allocator cannot.
void giveBack();
// Blocks of 256 KB and more (pictures, decoded sounds, filter buffers) get pages of their own,
// which go back to the system the moment they are freed. Without it the allocator raises that
// bound to the largest block freed so far, and later pictures stay in its heap once gone.
// Call once, first thing in main; does nothing where the allocator has no such setting.
void keepLargeBlocksApart();

}  // namespace fw::memory
