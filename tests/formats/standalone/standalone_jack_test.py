#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Runs the built standalone program against a private JACK server and checks what it does.

    standalone_jack_test.py <case> --standalone PATH --probe PATH --render PATH --work DIR

Cases:
  plays-through-jack  A JACK server with its dummy backend runs under a name of its own; the
                      standalone starts against it with the output gain at -6 dB (a state made by
                      nuvel37-render), its ports must show in jack_lsp, and the probe plays noise
                      through it and checks that the output is the input at half the level.
  says-no-device      No JACK server and no ALSA device: the standalone must say that no audio
                      device is open and where to choose one.
  answers-options     --help, --version and a mistake, without a display: what each prints, where,
                      and the exit status the man page gives.

The standalone reads its settings from $HOME/.config/NUVEL37.settings, so each case gets a home of
its own with the audio setup written there, as the program itself would have saved it. Every
process started here runs in its own session and is ended by the end of the case; every wait has a
limit. Exit status: 0 passed, 1 failed, 77 skipped (the machine has a sound card that the
no-device case cannot hide).
"""

import argparse
import os
import pathlib
import shutil
import signal
import subprocess
import sys
import time

SKIP = 77
OUTPUT_GAIN_DB = -6.0
NO_DEVICE_LINE = "No audio device is open: choose one under Options > Audio Settings."
PORTS = ["NUVEL37:in_1", "NUVEL37:in_2", "NUVEL37:out_1", "NUVEL37:out_2"]


class Failure(Exception):
    pass


def juce_base64(data):
    """MemoryBlock::toBase64Encoding: the size, a dot, then 6-bit groups from the lowest bit up."""
    table = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+"
    value = int.from_bytes(data, "little")
    count = (len(data) * 8 + 5) // 6
    return f"{len(data)}." + "".join(table[(value >> (6 * i)) & 63] for i in range(count))


def write_settings(home, device_type, plugin_state=None):
    """The settings file as the standalone saves it: the audio setup, the input unmuted, a state."""
    config = home / ".config"
    config.mkdir(parents=True, exist_ok=True)
    values = [
        '  <VALUE name="audioSetup">\n'
        f'    <DEVICESETUP deviceType="{device_type}" audioOutputDeviceName="system" audioInputDeviceName="system"/>\n'
        "  </VALUE>",
        '  <VALUE name="shouldMuteInput" val="0"/>',
    ]
    if plugin_state is not None:
        values.append(f'  <VALUE name="filterState" val="{juce_base64(plugin_state)}"/>')
    (config / "NUVEL37.settings").write_text(
        '<?xml version="1.0" encoding="UTF-8"?>\n\n<PROPERTIES>\n' + "\n".join(values) + "\n</PROPERTIES>\n")


class Processes:
    """Started processes, each in its own session, all ended when the case ends."""

    def __init__(self):
        self.running = []

    def start(self, command, log, env):
        process = subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=log, stderr=subprocess.STDOUT,
                                   env=env, start_new_session=True)
        self.running.append(process)
        return process

    def end_all(self):
        for process in reversed(self.running):
            if process.poll() is None:
                os.killpg(process.pid, signal.SIGTERM)
                try:
                    process.wait(timeout=10)
                except subprocess.TimeoutExpired:
                    os.killpg(process.pid, signal.SIGKILL)
                    process.wait()


def wait_until(what, condition, seconds):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if condition():
            return
        time.sleep(0.2)
    raise Failure(f"gave up after {seconds} s waiting for {what}")


def with_display(command):
    """Under CTest from scripts/test.sh a virtual display is already there; alone, bring one."""
    if os.environ.get("DISPLAY"):
        return command
    return ["xvfb-run", "-a", "-s", "-screen 0 1280x1024x24"] + command


def jack_ports(env):
    listing = subprocess.run(["jack_lsp"], env=env, capture_output=True, text=True, timeout=10)
    return listing.stdout.split("\n") if listing.returncode == 0 else []


def read(path):
    return path.read_text(errors="replace") if path.exists() else ""


def plays_through_jack(args, work, processes):
    for tool in ("jackd", "jack_lsp"):
        if shutil.which(tool) is None:
            raise Failure(f"{tool} is missing: install Debian's jackd2 (./scripts/test.sh does)")

    env = dict(os.environ,
               HOME=str(work / "home"),
               JACK_DEFAULT_SERVER=f"nuvel37-test-{os.getpid()}",
               JACK_NO_START_SERVER="1",
               JACK_NO_AUDIO_RESERVATION="1")

    state_file = work / "gain.state"
    subprocess.run([args.render, "--set", f"outputGain={OUTPUT_GAIN_DB}", "--save-state", str(state_file)],
                   check=True, timeout=60, env=env)
    write_settings(work / "home", "JACK", state_file.read_bytes())

    jack_log = work / "jackd.log"
    processes.start(["jackd", "--no-realtime", "-n", env["JACK_DEFAULT_SERVER"],
                     "-d", "dummy", "-r", "48000", "-p", "1024"], jack_log.open("w"), env)
    wait_until("the JACK server", lambda: "system:playback_1" in jack_ports(env), 30)

    standalone_log = work / "standalone.log"
    processes.start(with_display([args.standalone]), standalone_log.open("w"), env)
    try:
        wait_until("the standalone's ports " + ", ".join(PORTS),
                   lambda: all(port in jack_ports(env) for port in PORTS), 60)
    except Failure:
        print(read(standalone_log), file=sys.stderr)
        raise
    print("jack_lsp: " + " ".join(port for port in jack_ports(env) if port.startswith("NUVEL37:")))

    gain = 10.0 ** (OUTPUT_GAIN_DB / 20.0)
    probe = subprocess.run([args.probe, "NUVEL37", "2", f"{gain:.6f}", "3"], env=env,
                           capture_output=True, text=True, timeout=120)
    print(probe.stdout, end="")
    if probe.returncode != 0:
        print(probe.stderr, read(standalone_log), read(jack_log), sep="\n", file=sys.stderr)
        raise Failure("the signal read back is not the input at the set gain")

    if NO_DEVICE_LINE in read(standalone_log):
        raise Failure("the standalone says no device is open while it plays through JACK")
    return 0


def says_no_device(args, work, processes):
    if any(pathlib.Path("/dev/snd").glob("pcmC*")):
        print("skipped: this machine has a sound card, which ALSA would open")
        return SKIP

    # An empty ALSA configuration leaves no PCM device to open, not even the null device, and the
    # JACK server named here does not run.
    empty_config = work / "asound.conf"
    empty_config.write_text("")
    env = dict(os.environ,
               HOME=str(work / "home"),
               JACK_DEFAULT_SERVER=f"nuvel37-absent-{os.getpid()}",
               JACK_NO_START_SERVER="1",
               ALSA_CONFIG_PATH=str(empty_config))
    write_settings(work / "home", "JACK")

    log = work / "standalone.log"
    processes.start(with_display([args.standalone]), log.open("w"), env)
    try:
        wait_until("the line saying that no device is open", lambda: NO_DEVICE_LINE in read(log), 60)
    except Failure:
        print(read(log), file=sys.stderr)
        raise
    print("standalone: " + NO_DEVICE_LINE)
    return 0


def answers_options(args, work, processes):
    # arguments, exit status, the stream that must say it, what it must say
    cases = [
        (["--help"], 0, "stdout", "Usage: nuvel37"),
        (["-h"], 0, "stdout", "Usage: nuvel37"),
        (["--version"], 0, "stdout", "nuvel37 "),
        (["--frobnicate"], 2, "stderr", "unknown argument '--frobnicate'"),
        (["--version", "extra"], 2, "stderr", "Usage: nuvel37"),
    ]
    env = {key: value for key, value in os.environ.items() if key != "DISPLAY"}
    env["HOME"] = str(work)
    wrong = []
    for arguments, status, stream, text in cases:
        run = subprocess.run([args.standalone] + arguments, env=env, capture_output=True, text=True, timeout=60)
        said = run.stdout if stream == "stdout" else run.stderr
        if run.returncode != status or text not in said:
            wrong.append(f"{' '.join(arguments)}: exit {run.returncode} (expected {status}), "
                         f"stdout {run.stdout!r}, stderr {run.stderr!r}")
    if wrong:
        raise Failure("\n".join(wrong))
    if (work / ".config").exists():
        raise Failure("answering an option wrote settings")
    print(f"{len(cases)} command lines answered as documented")
    return 0


CASES = {
    "plays-through-jack": plays_through_jack,
    "says-no-device": says_no_device,
    "answers-options": answers_options,
}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("case", choices=sorted(CASES))
    parser.add_argument("--standalone", required=True)
    parser.add_argument("--probe", required=True)
    parser.add_argument("--render", required=True)
    parser.add_argument("--work", required=True, type=pathlib.Path)
    args = parser.parse_args()

    work = args.work / args.case
    shutil.rmtree(work, ignore_errors=True)
    work.mkdir(parents=True)

    processes = Processes()
    try:
        return CASES[args.case](args, work, processes)
    except Failure as failure:
        print(f"FAIL: {failure}", file=sys.stderr)
        return 1
    finally:
        processes.end_all()


if __name__ == "__main__":
    sys.exit(main())
