/*
 * Fills a DeviceInfo with fixed desktop values and with what the kernel and the C library report
 * about the machine.
 */
#include "platform/DeviceInfo.h"

#include <sys/utsname.h>
#include <unistd.h>

#include <fstream>
#include <thread>

namespace bf {

DeviceInfo DeviceInfo::FromThisMachine() {
    DeviceInfo info;
    info.deviceType = "Desktop";
    info.operatingSystemFamily = "Linux";
    info.applicationIdentifier = "org.brinefleet.client";
    if (utsname name{}; uname(&name) == 0) {
        info.operatingSystem = std::string(name.sysname) + " " + name.release;
        info.processorType = name.machine;
        info.deviceName = name.nodename;
    }
    info.processorCount = static_cast<int>(std::thread::hardware_concurrency());
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGE_SIZE);
    // sysconf returns -1 for a value it cannot determine; the size then stays 0.
    if (pages > 0 && pageSize > 0) {
        // Widened before multiplying, then given in MiB: 4194304 pages of 4096 bytes make 16384.
        info.systemMemorySize = static_cast<int>(static_cast<long long>(pages) * pageSize / (1024 * 1024));
    }
    if (std::ifstream product("/sys/class/dmi/id/product_name"); product) {
        std::getline(product, info.deviceModel);
    }
    return info;
}

} // namespace bf
