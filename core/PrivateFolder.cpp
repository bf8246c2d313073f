#include "core/PrivateFolder.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

std::optional<PrivateFolder> PrivateFolder::open (const juce::File& path, bool makeParents)
{
    if (path == juce::File())
        return {};

    if (makeParents && ! path.getParentDirectory().isDirectory())
        path.getParentDirectory().createDirectory();

    const auto name = path.getFullPathName().toStdString();

    // Made private from the start: a folder made readable first and narrowed later could be entered meanwhile.
    if (::mkdir (name.c_str(), 0700) != 0 && errno != EEXIST)
        return {};

    int descriptor = -1;

    do
        descriptor = ::open (name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    while (descriptor < 0 && errno == EINTR);

    if (descriptor < 0)
        return {};

    struct stat info {};

    if (::fstat (descriptor, &info) != 0 || ! S_ISDIR (info.st_mode) || info.st_uid != ::geteuid()
        || (info.st_mode & (S_IWGRP | S_IWOTH)) != 0)
    {
        ::close (descriptor);
        return {};
    }

    return PrivateFolder (descriptor, path);
}

PrivateFolder::PrivateFolder (PrivateFolder&& other) noexcept
    : descriptor (std::exchange (other.descriptor, -1)),
      path (std::move (other.path))
{
}

PrivateFolder& PrivateFolder::operator= (PrivateFolder&& other) noexcept
{
    if (this != &other)
    {
        if (descriptor >= 0)
            ::close (descriptor);

        descriptor = std::exchange (other.descriptor, -1);
        path = std::move (other.path);
    }

    return *this;
}

PrivateFolder::~PrivateFolder()
{
    if (descriptor >= 0)
        ::close (descriptor);
}
