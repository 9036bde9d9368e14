// A real volume with too little free space for the installation: a tmpfs of
// a fixed size mounted on the host below the build tree, which Wine shows
// through its drive Z: (the host's root). The program asks the platform for
// the free space of that folder as it would for any other, so nothing in the
// shipped program is bent for the test. Mounting needs root rights on the
// host; without them the tests that need the volume are skipped.
#pragma once
#include <windows.h>

#include <string>

#include "hostShell.h"

namespace wiz {

class SmallVolume {
public:
    // 3161 pages of 4 KiB: 12.34765625 MiB free while empty.
    static constexpr unsigned kSizeKiB = 12644;

    SmallVolume() : host_(std::string(ARVEX_BUILD_DIR) + "/small-volume") {}
    SmallVolume(const SmallVolume&) = delete;
    SmallVolume& operator=(const SmallVolume&) = delete;

    // True once the volume is mounted; `error` says why not otherwise.
    bool mount(std::string& error) {
        std::string log = host_ + ".log";
        std::string script = "if mountpoint -q '" + host_ + "'; then umount '" + host_ + "'; fi; mkdir -p '" +
                             host_ + "' && mount -t tmpfs -o size=" + std::to_string(kSizeKiB) +
                             "k arvex-small-volume '" + host_ + "' >'" + log + "' 2>&1 && mountpoint -q '" + host_ +
                             "' && echo mounted >>'" + log + "'";
        if (!runOnHost(script)) {
            error = "no answer from the host shell";
            return false;
        }
        std::string result = readFileBytes(hostPathToWindows(log));
        DeleteFileW(hostPathToWindows(log).c_str());
        if (result.find("mounted") == std::string::npos) {
            error = "mount failed: " + result;
            return false;
        }
        mounted_ = true;
        return true;
    }

    ~SmallVolume() {
        if (mounted_) runOnHost("umount '" + host_ + "' && rmdir '" + host_ + "'");
    }

    // The mounted folder as the program sees it, with a trailing backslash.
    std::wstring windowsPath() const { return hostPathToWindows(host_) + L"\\"; }
    // The mounted folder as the host names it, for host commands.
    const std::string& hostPath() const { return host_; }

private:
    std::string host_;
    bool mounted_ = false;
};

}  // namespace wiz
