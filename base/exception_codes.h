// Exception codes of the crash line. They are the Windows exception codes, so
// a crash reads the same whichever host the program ran on; a POSIX host maps
// each fault signal onto the code that names it.
#pragma once

#include <cstdint>

namespace quarvel {

inline constexpr std::uint32_t kExceptionGuardPage = 0x80000001;
inline constexpr std::uint32_t kExceptionDatatypeMisalignment = 0x80000002;
inline constexpr std::uint32_t kExceptionBreakpoint = 0x80000003;
inline constexpr std::uint32_t kExceptionSingleStep = 0x80000004;
inline constexpr std::uint32_t kExceptionAccessViolation = 0xC0000005;
inline constexpr std::uint32_t kExceptionInPageError = 0xC0000006;
inline constexpr std::uint32_t kExceptionInvalidHandle = 0xC0000008;
inline constexpr std::uint32_t kExceptionIllegalInstruction = 0xC000001D;
inline constexpr std::uint32_t kExceptionNoncontinuableException = 0xC0000025;
inline constexpr std::uint32_t kExceptionInvalidDisposition = 0xC0000026;
inline constexpr std::uint32_t kExceptionArrayBoundsExceeded = 0xC000008C;
inline constexpr std::uint32_t kExceptionFltDenormalOperand = 0xC000008D;
inline constexpr std::uint32_t kExceptionFltDivideByZero = 0xC000008E;
inline constexpr std::uint32_t kExceptionFltInexactResult = 0xC000008F;
inline constexpr std::uint32_t kExceptionFltInvalidOperation = 0xC0000090;
inline constexpr std::uint32_t kExceptionFltOverflow = 0xC0000091;
inline constexpr std::uint32_t kExceptionFltStackCheck = 0xC0000092;
inline constexpr std::uint32_t kExceptionFltUnderflow = 0xC0000093;
inline constexpr std::uint32_t kExceptionIntDivideByZero = 0xC0000094;
inline constexpr std::uint32_t kExceptionIntOverflow = 0xC0000095;
inline constexpr std::uint32_t kExceptionPrivInstruction = 0xC0000096;
inline constexpr std::uint32_t kExceptionStackOverflow = 0xC00000FD;
// The code under which a thrown C++ exception travels on Windows; here it
// stands for every exception that no handler catches.
inline constexpr std::uint32_t kExceptionCppException = 0xE06D7363;

}  // namespace quarvel
