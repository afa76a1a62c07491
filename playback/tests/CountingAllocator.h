#pragma once
// The test program's global operator new counts the allocations made on a
// thread while that thread has counting switched on.

namespace allocationcount {
void setCounting(bool on);
void reset();
long count();
} // namespace allocationcount
