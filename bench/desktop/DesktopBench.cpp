// The desktop program's start-up, memory, drawing and idle figures, each beside a baseline measured
// in the same run.
//
// Under an Xvfb display it starts itself: the minimal SDL2 program (one window, one frame), the
// brinefleet program and, when they are installed, other programs named on the command line, each
// several times in turn, and reports for each the time from start to the first drawn frame (for
// programs that say when they drew it) and to its window being mapped, its resident memory at 3 s
// and its CPU use from 3 s to 6 s. In this process, on SDL's dummy video driver, it times drawing
// the match screen at 1080x1920 with the software renderer as the match runs (its water moving, so
// every frame changes), the same frames drawn whole without the kept still layers, and a frame of
// one rectangle as the baseline, and the CPU the frame loop uses while the lobby shows and nothing
// moves.
//
// Usage: DesktopBench MINIMAL_PROGRAM BRINEFLEET_PROGRAM [OTHER_COMMAND...]
//        DesktopBench --in-process

#include "app/GameScene.h"
#include "board/BoardSquare.h"
#include "platform/AdsSdk.h"
#include "platform/Configuration.h"
#include "platform/Random.h"
#include "platform/Scene.h"
#include "platform/headless/MemoryCredentialStore.h"
#include "platform/headless/MemorySettingsStore.h"
#include "platform/headless/RecordingLog.h"
#include "platform/headless/RecordingUrlOpener.h"
#include "platform/headless/ScriptedSocialSignIn.h"
#include "platform/sdl/SdlFrameLoop.h"
#include "platform/sdl/SdlPlatform.h"
#include "sound/ClipSynth.h"

#include <SDL.h>
#include <X11/Xlib.h>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double Millis(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

double Median(std::vector<double> values) {
    if (values.empty()) {
        return -1;
    }
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The fields of /proc/PID/stat after the process's name (which may hold spaces and parentheses),
// starting with its state; none when the process is gone.
std::optional<std::istringstream> StatFieldsAfterName(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), {});
    const auto close = text.rfind(')');
    if (close == std::string::npos) {
        return std::nullopt;
    }
    return std::istringstream(text.substr(close + 2));
}

// The process and every process below it.
std::vector<pid_t> ProcessTree(pid_t root) {
    std::map<pid_t, pid_t> parents;
    if (DIR* proc = opendir("/proc")) {
        while (const dirent* entry = readdir(proc)) {
            const pid_t pid = static_cast<pid_t>(std::atoi(entry->d_name));
            if (pid <= 0) {
                continue;
            }
            auto rest = StatFieldsAfterName(pid);
            if (!rest) {
                continue;
            }
            char state = 0;
            pid_t parent = 0;
            *rest >> state >> parent;
            parents[pid] = parent;
        }
        closedir(proc);
    }
    std::vector<pid_t> tree{root};
    for (std::size_t i = 0; i < tree.size(); ++i) {
        for (const auto& [pid, parent] : parents) {
            if (parent == tree[i]) {
                tree.push_back(pid);
            }
        }
    }
    return tree;
}

// Resident memory of a process tree in MiB.
double ResidentMiB(pid_t root) {
    long kib = 0;
    for (const pid_t pid : ProcessTree(root)) {
        std::ifstream status("/proc/" + std::to_string(pid) + "/status");
        std::string line;
        while (std::getline(status, line)) {
            if (line.rfind("VmRSS:", 0) == 0) {
                kib += std::atol(line.c_str() + 6);
            }
        }
    }
    return static_cast<double>(kib) / 1024.0;
}

// CPU seconds (user and system) a process tree has used.
double CpuSeconds(pid_t root) {
    double ticks = 0;
    for (const pid_t pid : ProcessTree(root)) {
        auto rest = StatFieldsAfterName(pid);
        if (!rest) {
            continue;
        }
        std::string field;
        // Fields after the name: state is the 3rd; utime and stime are the 14th and 15th.
        for (int i = 3; i <= 13; ++i) {
            *rest >> field;
        }
        double user = 0;
        double system = 0;
        *rest >> user >> system;
        ticks += user + system;
    }
    return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

struct Run {
    std::optional<double> firstFrameMs;
    std::optional<double> mappedMs;
    double residentMiB = 0;
    double cpuPercent = 0;
};

// Starts a program on the display and watches it for six seconds.
Run Measure(Display* x, const std::string& display, const std::vector<std::string>& command) {
    const Window root = DefaultRootWindow(x);
    XSelectInput(x, root, SubstructureNotifyMask);
    XSync(x, True);

    int out[2];
    if (pipe(out) != 0) {
        return {};
    }
    const auto home = std::filesystem::temp_directory_path() / ("bf-bench-home-" + std::to_string(getpid()));
    std::filesystem::create_directories(home);
    // Open to all, for a program run as another user.
    std::filesystem::permissions(home, std::filesystem::perms::all);
    const auto start = Clock::now();
    const pid_t child = fork();
    if (child == 0) {
        setpgid(0, 0);
        dup2(out[1], STDOUT_FILENO);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDERR_FILENO);
        close(out[0]);
        setenv("DISPLAY", display.c_str(), 1);
        setenv("HOME", home.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
        setenv("XDG_RUNTIME_DIR", home.c_str(), 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        setenv("BRINEFLEET_REPORT_FIRST_FRAME", "1", 1);
        unsetenv("SDL_VIDEODRIVER");
        std::vector<char*> argv;
        for (const auto& part : command) {
            argv.push_back(const_cast<char*>(part.c_str()));
        }
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    close(out[1]);
    fcntl(out[0], F_SETFL, O_NONBLOCK);

    Run run;
    std::string output;
    double cpuAtThree = 0;
    bool measuredThree = false;
    while (true) {
        const double elapsed = Millis(Clock::now() - start);
        if (!measuredThree && elapsed >= 3000) {
            run.residentMiB = ResidentMiB(child);
            cpuAtThree = CpuSeconds(child);
            measuredThree = true;
        }
        if (elapsed >= 6000) {
            run.cpuPercent = (CpuSeconds(child) - cpuAtThree) / 3.0 * 100;
            break;
        }
        pollfd fds[2] = {{out[0], POLLIN, 0}, {ConnectionNumber(x), POLLIN, 0}};
        poll(fds, 2, 5);
        char buffer[256];
        const ssize_t got = read(out[0], buffer, sizeof buffer);
        if (got > 0) {
            output.append(buffer, static_cast<std::size_t>(got));
            if (!run.firstFrameMs && output.find("first frame") != std::string::npos) {
                run.firstFrameMs = Millis(Clock::now() - start);
            }
        }
        while (XPending(x) > 0) {
            XEvent event;
            XNextEvent(x, &event);
            if (event.type == MapNotify && !event.xmap.override_redirect && !run.mappedMs) {
                run.mappedMs = Millis(Clock::now() - start);
            }
        }
    }
    kill(-child, SIGTERM);
    for (int i = 0; i < 100 && waitpid(child, nullptr, WNOHANG) == 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(-child, SIGKILL);
    waitpid(child, nullptr, 0);
    close(out[0]);
    std::filesystem::remove_all(home);
    return run;
}

// Starts Xvfb on a free display; returns its pid and name.
std::pair<pid_t, std::string> StartXvfb() {
    for (int number = 90; number < 120; ++number) {
        if (std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(number)) ||
            std::filesystem::exists("/tmp/.X" + std::to_string(number) + "-lock")) {
            continue;
        }
        const std::string name = ":" + std::to_string(number);
        const pid_t pid = fork();
        if (pid == 0) {
            const int null = open("/dev/null", O_WRONLY);
            dup2(null, STDOUT_FILENO);
            dup2(null, STDERR_FILENO);
            execlp("Xvfb", "Xvfb", name.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp", nullptr);
            _exit(127);
        }
        for (int i = 0; i < 200; ++i) {
            if (Display* probe = XOpenDisplay(name.c_str())) {
                XCloseDisplay(probe);
                return {pid, name};
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    return {-1, ""};
}

// The client's scene on the SDL platform in this process, with in-memory stores.
struct InProcess {
    explicit InProcess(int width, int height) {
        options.window.width = width;
        options.window.height = height;
        options.window.visible = false;
        options.clips = [](const std::string& clip) { return bf::ClipSynth::Synthesise(clip).samples; };
        sdl.emplace(context, options,
                    bf::SdlPlatform::Shared{log, random, urlOpener, ads, configuration, settings, credentials,
                                            socialSignIn});
        scene.emplace(sdl->Services());
        game.emplace(*scene);
        loop.emplace(*sdl, *scene);
        loop->Frame(1.0 / 60);
    }
    ~InProcess() {
        loop.reset();
        game.reset();
        scene.reset();
    }

    bf::SdlContext context;
    bf::RecordingLog log;
    bf::Random random{1};
    bf::RecordingUrlOpener urlOpener{log};
    bf::NullAdsSdk ads;
    bf::Configuration configuration = bf::Configuration::Defaults();
    bf::MemorySettingsStore settings;
    bf::MemoryCredentialStore credentials;
    bf::ScriptedSocialSignIn socialSignIn;
    bf::SdlPlatform::Options options;
    std::optional<bf::SdlPlatform> sdl;
    std::optional<bf::Scene> scene;
    std::optional<bf::GameScene> game;
    std::optional<bf::SdlFrameLoop> loop;
};

void Show(InProcess& app, bf::GameObject& section) {
    app.game->StartSection.SetActive(false);
    section.SetActive(true);
    for (int i = 0; i < 30; ++i) {
        app.loop->Frame(1.0 / 60);
    }
}

// Median and 90th percentile of drawing a frame (commands, drawing and present), forced each time.
std::pair<double, double> TimeDrawing(const std::function<void()>& draw) {
    std::vector<double> times;
    for (int i = 0; i < 200; ++i) {
        const auto start = Clock::now();
        draw();
        times.push_back(Millis(Clock::now() - start));
    }
    std::sort(times.begin(), times.end());
    return {times[times.size() / 2], times[times.size() * 9 / 10]};
}

void InProcessFigures() {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    {
        InProcess app(1080, 1920);
        auto& match = *app.game->Match;
        Show(app, match.section);
        match.board.shootingGrid.SetActive(true);
        // A match well under way: a third of the cells shot at.
        for (int i = 0; i < 100; i += 3) {
            auto* square = match.board.cells[i]->GetComponent<bf::BoardSquare>();
            (i % 2 == 0 ? square->ShotSucceed : square->ShotMissed)->SetActive(true);
        }
        for (int i = 0; i < 10; ++i) {
            app.loop->Frame(1.0 / 60);
        }
        auto& renderer = app.sdl->renderer;
        auto& scene = *app.scene;
        // Drawing a frame as the match runs: the scene steps untimed (the waves move, so the picture
        // changes every frame), then its draw and present are timed. The layers behind the waves
        // come from the kept picture.
        const auto drawMoving = [&] {
            scene.SetRenderer(nullptr);
            scene.Step(1.0 / 60);
            scene.SetRenderer(&renderer);
            const auto start = Clock::now();
            renderer.Draw(scene.CurrentDrawList(), scene.MainCamera());
            renderer.Present();
            return Millis(Clock::now() - start);
        };
        const auto timeFrames = [](const std::function<double()>& frame) {
            std::vector<double> times;
            for (int i = 0; i < 200; ++i) {
                times.push_back(frame());
            }
            std::sort(times.begin(), times.end());
            return std::pair{times[times.size() / 2], times[times.size() * 9 / 10]};
        };
        const auto [moving, movingP90] = timeFrames(drawMoving);
        const std::size_t kept = renderer.StillCommands();
        // The same frames drawn whole, nothing kept: what every frame cost before.
        renderer.keepStillLayers = false;
        const auto [whole, wholeP90] = timeFrames(drawMoving);
        renderer.keepStillLayers = true;
        // Whole frames as the program runs them: input, the scene's frame with the water moving, the
        // draw and the present.
        const auto [frameMedian, frameP90] = TimeDrawing([&] { app.loop->Frame(1.0 / 60); });
        // The window exposed with nothing changed: the kept picture is shown again.
        const auto [exposed, exposedP90] = TimeDrawing([&] {
            renderer.Invalidate();
            renderer.Draw(scene.CurrentDrawList(), scene.MainCamera());
            renderer.Present();
        });
        SDL_Renderer* sdl = app.sdl->window.Renderer();
        const auto [baseMedian, baseP90] = TimeDrawing([&] {
            SDL_SetRenderDrawColor(sdl, 13, 51, 89, 255);
            SDL_RenderClear(sdl);
            const SDL_Rect panel{140, 800, 800, 160};
            SDL_SetRenderDrawColor(sdl, 242, 153, 38, 255);
            SDL_RenderFillRect(sdl, &panel);
            SDL_RenderPresent(sdl);
        });
        std::printf("\nDrawing at %dx%d, software renderer, dummy video driver (200 frames each):\n",
                    app.sdl->screen.width, app.sdl->screen.height);
        std::printf("  %-50s median %6.2f ms   p90 %6.2f ms   (%zu displays, %zu commands kept)\n",
                    "match screen, a third shot, water moving", moving, movingP90,
                    scene.CurrentDrawList().Displays().size(), kept);
        std::printf("  %-50s median %6.2f ms   p90 %6.2f ms\n", "the same frames drawn whole, nothing kept",
                    whole, wholeP90);
        std::printf("  %-50s median %6.2f ms   p90 %6.2f ms\n", "match screen, whole frames, water moving",
                    frameMedian, frameP90);
        std::printf("  %-50s median %6.2f ms   p90 %6.2f ms\n", "match screen exposed, nothing changed",
                    exposed, exposedP90);
        std::printf("  %-50s median %6.2f ms   p90 %6.2f ms\n", "baseline: clear and one rectangle",
                    baseMedian, baseP90);
        std::printf("  %-50s %.1fx the baseline (goal: at most 4x)\n",
                    "match screen, water moving:", moving / baseMedian);
    }
    {
        InProcess app(540, 960);
        Show(app, app.game->Lobby->lobbySection);
        // The frame loop runs as in the program for six seconds; CPU is counted over the last five.
        struct Timing {
            double cpuAtOne = 0;
            double cpuAtSix = 0;
        } timing;
        const auto processCpu = [] {
            timespec now{};
            clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
            return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
        };
        static double (*cpu)() = nullptr;
        cpu = +processCpu;
        const auto frames = app.loop->FramesRun();
        const auto drawn = app.loop->FramesDrawn();
        SDL_AddTimer(
            1000,
            [](Uint32, void* data) -> Uint32 {
                static_cast<Timing*>(data)->cpuAtOne = cpu();
                return 0;
            },
            &timing);
        SDL_AddTimer(
            6000,
            [](Uint32, void* data) -> Uint32 {
                static_cast<Timing*>(data)->cpuAtSix = cpu();
                SDL_Event quit{};
                quit.type = SDL_QUIT;
                SDL_PushEvent(&quit);
                return 0;
            },
            &timing);
        app.loop->Run();
        std::printf("\nIdle, 540x960, dummy video and audio drivers, the program's frame loop for 6 s:\n");
        std::printf("  %-44s %5.2f %% of one core over the last 5 s (%lld frames run, %lld drawn)\n",
                    "lobby shown, nothing moving", (timing.cpuAtSix - timing.cpuAtOne) / 5.0 * 100,
                    static_cast<long long>(app.loop->FramesRun() - frames),
                    static_cast<long long>(app.loop->FramesDrawn() - drawn));
    }
}

} // namespace

int main(int argc, char** argv) {
    // "--in-process" alone: only the figures measured in this process (for profiling).
    if (argc == 2 && std::strcmp(argv[1], "--in-process") == 0) {
        InProcessFigures();
        return 0;
    }
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s MINIMAL_PROGRAM BRINEFLEET_PROGRAM [OTHER_PROGRAM...]\n", argv[0]);
        return 2;
    }
    std::vector<std::vector<std::string>> programs;
    // Each argument is one command; spaces separate its words ("runuser -u nobody -- PROGRAM" for a
    // program that will not run as root, "dbus-run-session -- PROGRAM" for one that needs a bus).
    for (int i = 1; i < argc; ++i) {
        std::istringstream words(argv[i]);
        std::vector<std::string> command;
        for (std::string word; words >> word;) {
            command.push_back(word);
        }
        programs.push_back(command);
    }
    const auto [xvfb, display] = StartXvfb();
    if (xvfb < 0) {
        std::fprintf(stderr, "cannot start Xvfb\n");
        return 1;
    }
    Display* x = XOpenDisplay(display.c_str());
    constexpr int Rounds = 5;
    std::vector<std::vector<Run>> runs(programs.size());
    for (int round = 0; round < Rounds; ++round) {
        for (std::size_t p = 0; p < programs.size(); ++p) {
            // Xvfb is left a moment between programs, so one start does not pay for the last.
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            runs[p].push_back(Measure(x, display, programs[p]));
        }
    }
    XCloseDisplay(x);
    kill(xvfb, SIGTERM);
    waitpid(xvfb, nullptr, 0);

    std::printf(
        "Start-up under Xvfb (1280x1024x24), SDL's framebuffer acceleration hint off, medians of %d runs\n",
        Rounds);
    std::printf("  %-28s %16s %14s %14s %18s\n", "program", "first frame ms", "mapped ms", "RSS@3s MiB",
                "CPU 3-6 s %core");
    for (std::size_t p = 0; p < programs.size(); ++p) {
        std::vector<double> frame, mapped, rss, cpuUse;
        for (const auto& run : runs[p]) {
            if (run.firstFrameMs) {
                frame.push_back(*run.firstFrameMs);
            }
            if (run.mappedMs) {
                mapped.push_back(*run.mappedMs);
            }
            rss.push_back(run.residentMiB);
            cpuUse.push_back(run.cpuPercent);
        }
        const auto name = std::filesystem::path(programs[p].back()).filename().string();
        std::printf("  %-28s %16s %14.1f %14.1f %18.2f\n", name.c_str(),
                    frame.empty() ? "-" : std::to_string(Median(frame)).substr(0, 6).c_str(), Median(mapped),
                    Median(rss), Median(cpuUse));
    }
    InProcessFigures();
    return 0;
}
