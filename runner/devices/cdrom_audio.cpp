// XA sound and CD audio of the standard controller (the scheduled one uses them too).
#include "runner/devices/cdrom_state.h"
#include "runner/devices/cdrom_xa_decoder.h"
#include "runner/shell/plugin_host.h"
#include "runner/shell/runner_config.h"

namespace {
XaSoundBlock xaBlock;
}

void cdPlayXaSector(const uint8_t* sector) {
    uint8_t coding = sector[19];
    bool stereo = coding & 1;
    xaBlock.frequency = (coding & 4) ? 18900 : 37800;
    xaBlock.stereo = stereo ? 1 : 0;
    xaBlock.sampleCount = xaDecodeSector(sector + 24, stereo, cdState.xaHistory, xaBlock.samples);
    if (spuPlugin.SPUplayADPCMchannel) spuPlugin.SPUplayADPCMchannel(&xaBlock);
}

void cdStartAudio() {
    if (config.cdda && cdrPlugin.CDRplay) {
        uint8_t position[3] = {cdState.location.minute, cdState.location.second, cdState.location.frame};
        cdrPlugin.CDRplay(position);
    }
    cdState.cdAudioPlaying = 1;
}

void cdStopAudio() {
    if (config.cdda && cdrPlugin.CDRstop) cdrPlugin.CDRstop();
    cdState.cdAudioPlaying = 0;
}
