#pragma once

// QN_ASSERT states an invariant the code relies on: something that must never
// happen whatever the outside does. Failures the outside can cause are
// exceptions, never asserts. Active in debug and sanitizer builds (QN_ASSERTS),
// compiled out otherwise; the condition is not evaluated then.

#if !defined(NDEBUG) || defined(QN_ASSERTS)
#define QN_ASSERTS_ON 1
#else
#define QN_ASSERTS_ON 0
#endif

namespace rt {
[[noreturn]] void assertFailed(const char* condition, const char* file, int line, const char* function);
}

#if QN_ASSERTS_ON
#define QN_ASSERT(cond) \
  ((cond) ? static_cast<void>(0) : ::rt::assertFailed(#cond, __FILE__, __LINE__, __func__))
#else
#define QN_ASSERT(cond) static_cast<void>(sizeof(!(cond)))
#endif
