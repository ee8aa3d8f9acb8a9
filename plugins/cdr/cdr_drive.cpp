// A real drive through the Linux CD-ROM interface: table of contents from the drive, data
// sectors read raw, sound sectors read as CD audio.
#include <fcntl.h>
#include <linux/cdrom.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>

#include "cdr/cdr_disc.h"

namespace tavu::cdr {

namespace {

class DriveDisc : public Disc {
public:
    DriveDisc(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
    ~DriveDisc() override { close(fd_); }

    bool readToc(std::string& error) {
        cdrom_tochdr header{};
        if (ioctl(fd_, CDROMREADTOCHDR, &header) != 0) {
            error = "cannot read the table of contents of " + path_ + ": " + std::strerror(errno);
            return false;
        }
        if (header.cdth_trk0 < 1 || header.cdth_trk1 < header.cdth_trk0 || header.cdth_trk1 > 99) {
            error = path_ + " reports an impossible track list";
            return false;
        }
        for (int t = header.cdth_trk0; t <= header.cdth_trk1 + 1; ++t) {
            cdrom_tocentry entry{};
            entry.cdte_track = static_cast<uint8_t>(t > header.cdth_trk1 ? CDROM_LEADOUT : t);
            entry.cdte_format = CDROM_LBA;
            if (ioctl(fd_, CDROMREADTOCENTRY, &entry) != 0) {
                error = "cannot read track " + std::to_string(t) + " of " + path_ + ": " + std::strerror(errno);
                return false;
            }
            int32_t lba = entry.cdte_addr.lba;
            if (lba < 0 || lba > kMaxSectors) {
                error = path_ + " reports an impossible track start";
                return false;
            }
            if (t > header.cdth_trk1) {
                leadOut_ = lba;
            } else {
                Track track;
                track.number = t;
                track.audio = (entry.cdte_ctrl & CDROM_DATA_TRACK) == 0;
                track.start = lba;
                tracks_.push_back(track);
            }
        }
        return true;
    }

    bool read(int32_t address, uint8_t* raw) override {
        const Track* track = trackAt(address);
        bool audio = track && track->audio;
        blankSector(address, audio, raw);
        if (address < 0 || address >= leadOut_) return address < 0 && address >= -kLeadInSectors;
        std::lock_guard<std::mutex> lock(mutex_);
        if (audio) {
            cdrom_read_audio request{};
            request.addr.lba = address;
            request.addr_format = CDROM_LBA;
            request.nframes = 1;
            request.buf = raw;
            return ioctl(fd_, CDROMREADAUDIO, &request) == 0;
        }
        union {
            cdrom_msf msf;
            uint8_t buffer[CD_FRAMESIZE_RAW];
        } request{};
        Msf msf = msfFromAddress(address);
        request.msf.cdmsf_min0 = msf.minute;
        request.msf.cdmsf_sec0 = msf.second;
        request.msf.cdmsf_frame0 = msf.frame;
        if (ioctl(fd_, CDROMREADRAW, &request) != 0) return false;
        std::memcpy(raw, request.buffer, kRawSectorSize);
        return true;
    }

    std::string describe() const override {
        return path_ + " (drive, " + std::to_string(tracks_.size()) + " tracks)";
    }

private:
    int fd_;
    std::string path_;
    std::mutex mutex_;  // the audio thread reads too
};

}  // namespace

std::unique_ptr<Disc> openDrive(const std::string& path, std::string& error) {
    int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error = "cannot open the drive " + path + ": " + std::strerror(errno);
        return nullptr;
    }
    auto disc = std::make_unique<DriveDisc>(fd, path);
    if (!disc->readToc(error)) return nullptr;
    return disc;
}

}  // namespace tavu::cdr
