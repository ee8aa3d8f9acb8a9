#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "devices/cdrom_test_support.h"
#include "runner/devices/cdrom_state.h"
#include "runner/devices/cdrom_xa_decoder.h"

namespace {

// An XA encoder for the tests: per sound unit it tries every filter and shift, simulates
// the decoder and keeps the choice with the smallest error.
struct ChannelHistory {
    int32_t last = 0, beforeLast = 0;
};

void encodeUnit(const int16_t* pcm, ChannelHistory& history, uint8_t& parameter, uint8_t nibbles[28]) {
    int64_t bestError = INT64_MAX;
    for (int filter = 0; filter < 4; ++filter) {
        for (int shift = 0; shift <= 12; ++shift) {
            ChannelHistory h = history;
            uint8_t trial[28];
            int64_t error = 0;
            for (int j = 0; j < 28; ++j) {
                int32_t predicted = (h.last * kXaFilterPositive[filter] + h.beforeLast * kXaFilterNegative[filter] + 32) >> 6;
                double step = 4096.0 / (1 << shift);
                int n = static_cast<int>(std::lround((pcm[j] - predicted) / step));
                n = std::max(-8, std::min(7, n));
                trial[j] = static_cast<uint8_t>(n & 0xF);
                int16_t out = xaDecodeSample(trial[j], shift, filter, h.last, h.beforeLast);
                error += static_cast<int64_t>(out - pcm[j]) * (out - pcm[j]);
            }
            if (error < bestError) {
                bestError = error;
                parameter = static_cast<uint8_t>((filter << 4) | shift);
                std::memcpy(nibbles, trial, 28);
            }
        }
    }
    int filter = parameter >> 4, shift = parameter & 0xF;
    for (int j = 0; j < 28; ++j) xaDecodeSample(nibbles[j], shift, filter, history.last, history.beforeLast);
}

// Encodes one sector's 18 sound groups from per-channel PCM (interleaved when stereo).
std::vector<uint8_t> encodeSector(const std::vector<int16_t>& pcm, bool stereo, ChannelHistory history[2]) {
    std::vector<uint8_t> groups(kXaSoundGroups * kXaGroupBytes, 0);
    for (int g = 0; g < kXaSoundGroups; ++g) {
        uint8_t* group = groups.data() + g * kXaGroupBytes;
        for (int u = 0; u < 8; ++u) {
            int16_t unitPcm[28];
            for (int j = 0; j < 28; ++j) {
                if (stereo)
                    unitPcm[j] = pcm[(g * 112 + (u >> 1) * 28 + j) * 2 + (u & 1)];
                else
                    unitPcm[j] = pcm[g * 224 + u * 28 + j];
            }
            uint8_t parameter = 0, nibbles[28];
            encodeUnit(unitPcm, history[stereo ? (u & 1) : 0], parameter, nibbles);
            group[4 + u] = parameter;
            if (u < 4) group[u] = parameter; else group[12 + (u - 4)] = parameter;
            for (int j = 0; j < 28; ++j) group[16 + j * 4 + (u >> 1)] |= static_cast<uint8_t>((u & 1) ? nibbles[j] << 4 : nibbles[j]);
        }
    }
    return groups;
}

std::vector<int16_t> waveform(bool stereo, int sampleOffset) {
    int frames = stereo ? 2016 : 4032;
    std::vector<int16_t> pcm;
    for (int i = 0; i < frames; ++i) {
        double t = i + sampleOffset;
        pcm.push_back(static_cast<int16_t>(9000 * std::sin(t * 2 * M_PI / 90) + 3000 * std::sin(t * 2 * M_PI / 23)));
        if (stereo) pcm.push_back(static_cast<int16_t>(12000 * std::sin(t * 2 * M_PI / 150)));
    }
    return pcm;
}

TEST(CdromXaDecoder, EncodedWaveformDecodesWithinTheAdpcmError) {
    for (bool stereo : {false, true}) {
        ChannelHistory encoderHistory[2];
        int32_t decoderHistory[2][2] = {};
        // Two sectors in a row: the prediction history carries across the boundary.
        for (int sector = 0; sector < 2; ++sector) {
            std::vector<int16_t> pcm = waveform(stereo, sector * (stereo ? 2016 : 4032));
            std::vector<uint8_t> groups = encodeSector(pcm, stereo, encoderHistory);
            std::vector<int16_t> decoded(kXaSamplesPerSector * 2);
            int count = xaDecodeSector(groups.data(), stereo, decoderHistory, decoded.data());
            ASSERT_EQ(count, stereo ? 2016 : 4032);
            int worst = 0;
            double squares = 0;
            for (size_t i = 0; i < pcm.size(); ++i) {
                int error = std::abs(decoded[i] - pcm[i]);
                worst = std::max(worst, error);
                squares += static_cast<double>(error) * error;
            }
            EXPECT_LT(std::sqrt(squares / pcm.size()), 40.0) << "stereo " << stereo;
            EXPECT_LT(worst, 200) << "stereo " << stereo;
        }
    }
}

TEST(CdromXaDecoder, HostileParametersStayInRange) {
    std::mt19937 random(7);
    std::vector<uint8_t> groups(kXaSoundGroups * kXaGroupBytes);
    for (uint8_t& b : groups) b = static_cast<uint8_t>(random());
    int32_t history[2][2] = {{INT32_MAX, INT32_MIN}, {32767, -32768}};
    std::vector<int16_t> out(kXaSamplesPerSector * 2);
    EXPECT_EQ(xaDecodeSector(groups.data(), false, history, out.data()), 4032);
    EXPECT_EQ(xaDecodeSector(groups.data(), true, history, out.data()), 2016);
}

// The controller hands decoded sectors of the selected channel to the SPU.
uint8_t xaDrive[2340];
std::vector<XaSoundBlock> played;
long xaReadTrack(uint8_t*) { return 0; }
uint8_t* xaGetBuffer() { return xaDrive; }
void recordPlay(XaSoundBlock* block) { played.push_back(*block); }

class CdromXaPlayback : public ::testing::Test {
protected:
    HeadlessPlatform headless;
    void SetUp() override {
        setPlatform(&headless);
        cdtest::resetMachineForTest();
        played.clear();
        cdrPlugin.CDRreadTrack = xaReadTrack;
        cdrPlugin.CDRgetBuffer = xaGetBuffer;
        spuPlugin.SPUplayADPCMchannel = recordPlay;
        config.adpcm = true;
        config.cdxa = true;
    }
    // An XA sector as the drive delivers it (from the header on).
    void loadSector(uint8_t file, uint8_t channel, uint8_t coding, const std::vector<uint8_t>& groups) {
        std::memset(xaDrive, 0, sizeof(xaDrive));
        const uint8_t subheader[4] = {file, channel, 0x64, coding};
        std::memcpy(xaDrive + 4, subheader, 4);
        std::memcpy(xaDrive + 8, subheader, 4);
        std::memcpy(xaDrive + 12, groups.data(), groups.size());
    }
};

TEST_F(CdromXaPlayback, SelectedChannelIsDecodedAndPlayed) {
    ChannelHistory history[2];
    std::vector<int16_t> pcm = waveform(true, 0);
    loadSector(1, 3, 0x05, encodeSector(pcm, true, history));
    cdState.filterFile = 1;
    cdState.filterChannel = 3;
    cdReadSector({0, 2, 30, 0});
    ASSERT_EQ(played.size(), 1u);
    EXPECT_EQ(played[0].frequency, 18900);
    EXPECT_EQ(played[0].stereo, 1);
    EXPECT_EQ(played[0].sampleCount, 2016);
    for (int i = 0; i < 200; ++i) EXPECT_NEAR(played[0].samples[i], pcm[i], 200) << i;

    // Mono at 37,800 Hz.
    std::vector<int16_t> mono = waveform(false, 0);
    ChannelHistory monoHistory[2];
    loadSector(1, 3, 0x00, encodeSector(mono, false, monoHistory));
    cdState.xaHistory[0][0] = cdState.xaHistory[0][1] = 0;
    cdReadSector({0, 2, 31, 0});
    ASSERT_EQ(played.size(), 2u);
    EXPECT_EQ(played[1].frequency, 37800);
    EXPECT_EQ(played[1].stereo, 0);
    EXPECT_EQ(played[1].sampleCount, 4032);
    EXPECT_NEAR(played[1].samples[1000], mono[1000], 200);
}

TEST_F(CdromXaPlayback, OtherChannelsAndSwitchedOffSoundPlayNothing) {
    std::vector<uint8_t> silence(kXaSoundGroups * kXaGroupBytes, 0);
    cdState.filterFile = 1;
    cdState.filterChannel = 3;
    loadSector(1, 2, 0x01, silence);
    cdReadSector({0, 2, 30, 0});
    EXPECT_TRUE(played.empty());

    loadSector(1, 3, 0x01, silence);
    config.cdxa = false;
    cdReadSector({0, 2, 30, 0});
    EXPECT_TRUE(played.empty());

    config.cdxa = true;
    cdState.filterFile = 0;
    cdReadSector({0, 2, 30, 0});
    EXPECT_TRUE(played.empty());
}

TEST_F(CdromXaPlayback, MotionVideoSectorSelectsChannelOne) {
    std::memset(xaDrive, 0, sizeof(xaDrive));
    const uint32_t marker = 0x80010160;
    std::memcpy(xaDrive + 12, &marker, 4);
    config.skipMovies = 1;
    cdReadSector({0, 2, 30, 0});
    EXPECT_EQ(cdState.filterFile, 1u);
    EXPECT_EQ(cdState.filterChannel, 1u);
    EXPECT_EQ(config.skipMovies, 2u);
}

}  // namespace
