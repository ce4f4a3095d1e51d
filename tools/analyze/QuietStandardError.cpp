/*
 * Sends standard error to /dev/null for the object's lifetime, then restores the saved descriptor.
 */
#include "QuietStandardError.h"

#include <fcntl.h>
#include <unistd.h>

QuietStandardError::QuietStandardError() : saved (::fcntl (STDERR_FILENO, F_DUPFD_CLOEXEC, 0))
{
    const auto nowhere = ::open ("/dev/null", O_WRONLY | O_CLOEXEC);

    // Redirecting only after a copy was saved keeps every redirect reversible.
    if (saved >= 0 && nowhere >= 0)
        ::dup2 (nowhere, STDERR_FILENO);

    if (nowhere >= 0)
        ::close (nowhere);
}

QuietStandardError::~QuietStandardError()
{
    if (saved >= 0)
    {
        ::dup2 (saved, STDERR_FILENO);
        ::close (saved);
    }
}
