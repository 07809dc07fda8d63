/*
 * Maps error codes to fixed English texts and keeps a last error for each thread. The two halves
 * are independent: the text lookup does not read the stored code, so the code has to be passed in.
 */
#include "version/win_error.h"

namespace vandrel::version {

namespace {

// A thread that has stored nothing yet reads kErrorSuccess. No thread can overwrite the code that
// another is about to read.
thread_local std::uint32_t lastError = kErrorSuccess;

} // namespace

std::string EnglishSystemErrorText(std::uint32_t code)
{
    switch (code) {
    case kErrorSuccess: return "The operation completed successfully.\r\n";
    case kErrorFileNotFound: return "The system cannot find the file specified.\r\n";
    case kErrorPathNotFound: return "The system cannot find the path specified.\r\n";
    case kErrorAccessDenied: return "Access is denied.\r\n";
    case kErrorNotEnoughMemory: return "Not enough memory resources are available to process this command.\r\n";
    case kErrorInvalidData: return "The data is invalid.\r\n";
    case kErrorReadFault: return "The system cannot read from the specified device.\r\n";
    case kErrorInvalidParameter: return "The parameter is incorrect.\r\n";
    case kErrorBadExeFormat: return "%1 is not a valid Win32 application.\r\n";
    case kErrorFilenameTooLong: return "The filename or extension is too long.\r\n";
    case kErrorResourceDataNotFound: return "The specified image file did not contain a resource section.\r\n";
    case kErrorResourceTypeNotFound: return "The specified resource type cannot be found in the image file.\r\n";
    case kErrorResourceNameNotFound: return "The specified resource name cannot be found in the image file.\r\n";
    case kErrorResourceLangNotFound: return "The specified resource language ID cannot be found in the image file.\r\n";
    // An empty string is returned only here, so it marks an unlisted code, for example 1.
    default: return {};
    }
}

std::uint32_t PortableLastError()
{
    return lastError;
}

void SetPortableLastError(std::uint32_t code)
{
    // Storing kErrorSuccess is the only way to clear an earlier code.
    lastError = code;
}

} // namespace vandrel::version
