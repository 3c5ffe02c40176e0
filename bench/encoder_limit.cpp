// encoder_limit: how fast the codec library's encoder alone can go on this machine, as the ceiling
// an export can be measured against. No container, no host, no conversion: the pictures are read
// once from a raw file already in the encoder's own pixel format, and only encoding is timed.
//
//   encoder_limit --encoder prores_ks --pix-fmt yuv422p10le --size 1920x1080 --frames 250
//                 --input pattern.raw [--option profile=hq] [--bitrate N] [--gop N] [--mode M]
//   encoder_limit --memcpy --size 1920x1080 --frame-bytes N --frames 250
//
// Modes: "contexts" (the limit) runs one single-threaded encoder per core, each on its share of
// the frames; "slices" runs one encoder with slice threads on all cores, one frame at a time, as
// the plug-in's DNx compressor does (its ProRes and Animation compressors encode each frame in
// bands of macroblock rows, one single-threaded encoder a band); "bands" encodes one frame at a
// time that way, the bands pulled by one thread per core, without joining the bands' frames;
// "cut-bands" does too, with a ProRes picture's last rows cut into parts as the plug-in cuts them.
// Each mode prints one line:
//   limit: mode=contexts encoder=prores_ks frames=250 threads=15 seconds=1.234 fps=202.6 bytes=...
#include <CLI/CLI.hpp>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/dict.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
}

#include <algorithm>
#include <atomic>
#include <barrier>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

// The plug-in's compressors use at most this many slice threads.
constexpr int kMaxSliceThreads = 16;

struct Options {
    std::string encoder = "prores_ks";
    std::string pixFmt = "yuv422p10le";
    std::string size = "1920x1080";
    std::string input;
    std::vector<std::string> options;
    int64_t bitRate = 0;
    int gop = 0;
    int frames = 250;
    int threads = 0;
    std::vector<std::string> modes;
    bool memcpyMode = false;
    int64_t frameBytes = 0;
};

struct FramePtr {
    AVFrame* frame = nullptr;
    FramePtr() = default;
    explicit FramePtr(AVFrame* f) : frame(f) {}
    FramePtr(FramePtr&& other) noexcept : frame(other.frame) { other.frame = nullptr; }
    FramePtr& operator=(FramePtr&&) = delete;
    FramePtr(const FramePtr&) = delete;
    ~FramePtr() { av_frame_free(&frame); }
};

struct Encoder {
    AVCodecContext* context = nullptr;
    AVPacket* packet = nullptr;
    Encoder() = default;
    Encoder(const Encoder&) = delete;
    Encoder& operator=(const Encoder&) = delete;
    ~Encoder() {
        av_packet_free(&packet);
        avcodec_free_context(&context);
    }
};

std::pair<int, int> ParseSize(const std::string& text) {
    const size_t x = text.find('x');
    if (x == std::string::npos) throw std::runtime_error("bad size '" + text + "' (WxH)");
    const int w = std::stoi(text.substr(0, x)), h = std::stoi(text.substr(x + 1));
    if (w <= 0 || h <= 0) throw std::runtime_error("bad size '" + text + "'");
    return {w, h};
}

int Cores(const Options& o) {
    return o.threads > 0 ? o.threads : int(std::max(std::thread::hardware_concurrency(), 1u));
}

// The pictures of the raw file, as reference-counted frames the encoders may share.
std::vector<FramePtr> LoadFrames(const Options& o, AVPixelFormat format, int width, int height) {
    const int frameSize = av_image_get_buffer_size(format, width, height, 1);
    if (frameSize <= 0) throw std::runtime_error("the pixel format has no raw layout");
    std::ifstream in(o.input, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read '" + o.input + "'");
    std::vector<uint8_t> bytes(size_t(frameSize), 0);
    std::vector<FramePtr> frames;
    while (in.read(reinterpret_cast<char*>(bytes.data()), frameSize)) {
        FramePtr f(av_frame_alloc());
        if (!f.frame) throw std::runtime_error("out of memory");
        f.frame->format = format;
        f.frame->width = width;
        f.frame->height = height;
        if (av_frame_get_buffer(f.frame, 0) < 0) throw std::runtime_error("out of memory");
        uint8_t* planes[4] = {};
        int lines[4] = {};
        av_image_fill_arrays(planes, lines, bytes.data(), format, width, height, 1);
        av_image_copy(f.frame->data, f.frame->linesize, const_cast<const uint8_t**>(planes), lines, format, width,
                      height);
        frames.push_back(std::move(f));
    }
    if (frames.empty()) throw std::runtime_error("'" + o.input + "' holds no whole frame");
    return frames;
}

// An encoder set up as the plug-in's compressors set theirs up.
void Open(Encoder& e, const Options& o, AVPixelFormat format, int width, int height, int sliceThreads,
          int64_t bitsPerMb = 0) {
    const AVCodec* codec = avcodec_find_encoder_by_name(o.encoder.c_str());
    if (!codec) throw std::runtime_error("no encoder '" + o.encoder + "'");
    e.context = avcodec_alloc_context3(codec);
    e.packet = av_packet_alloc();
    if (!e.context || !e.packet) throw std::runtime_error("out of memory");
    AVCodecContext* c = e.context;
    c->width = width;
    c->height = height;
    c->pix_fmt = format;
    c->time_base = {1001, 30000};
    c->framerate = {30000, 1001};
    c->bit_rate = o.bitRate;
    c->gop_size = o.gop;
    c->max_b_frames = 0;
    c->color_range = AVCOL_RANGE_MPEG;
    c->thread_type = FF_THREAD_SLICE;
    c->thread_count = sliceThreads;
    AVDictionary* options = nullptr;
    for (const std::string& kv : o.options) {
        const size_t eq = kv.find('=');
        if (eq == std::string::npos) throw std::runtime_error("bad --option '" + kv + "' (KEY=VALUE)");
        av_dict_set(&options, kv.substr(0, eq).c_str(), kv.substr(eq + 1).c_str(), 0);
    }
    if (bitsPerMb != 0 && av_opt_set_int(c->priv_data, "bits_per_mb", bitsPerMb, 0) < 0)
        throw std::runtime_error("the encoder does not take this bits per macroblock");
    const int opened = avcodec_open2(c, codec, &options);
    const bool unused = av_dict_count(options) != 0;
    av_dict_free(&options);
    if (opened < 0) throw std::runtime_error("the encoder did not open");
    if (unused) throw std::runtime_error("the encoder did not take every --option");
}

// Encodes one picture and drops its bytes; the bytes it made.
int64_t EncodeOne(Encoder& e, const AVFrame* picture, int64_t pts) {
    AVFrame* frame = av_frame_clone(picture);
    if (!frame) throw std::runtime_error("out of memory");
    frame->pts = pts;
    const int sent = avcodec_send_frame(e.context, frame);
    av_frame_free(&frame);
    if (sent < 0) throw std::runtime_error("the encoder refused a frame");
    int64_t bytes = 0;
    while (avcodec_receive_packet(e.context, e.packet) == 0) {
        bytes += e.packet->size;
        av_packet_unref(e.packet);
    }
    return bytes;
}

int64_t Flush(Encoder& e) {
    int64_t bytes = 0;
    if (avcodec_send_frame(e.context, nullptr) < 0) return 0;
    while (avcodec_receive_packet(e.context, e.packet) == 0) {
        bytes += e.packet->size;
        av_packet_unref(e.packet);
    }
    return bytes;
}

void Report(const char* mode, const Options& o, int threads, double seconds, int64_t bytes) {
    std::printf("limit: mode=%s encoder=%s frames=%d threads=%d seconds=%.6f fps=%.2f bytes=%lld\n", mode,
                o.encoder.c_str(), o.frames, threads, seconds, seconds > 0 ? o.frames / seconds : 0.0,
                static_cast<long long>(bytes));
}

// One single-threaded encoder per core, frames dealt out round the cores.
void RunContexts(const Options& o, const std::vector<FramePtr>& pictures, AVPixelFormat format, int width,
                 int height) {
    const int threads = std::min(Cores(o), std::max(o.frames, 1));
    std::vector<std::unique_ptr<Encoder>> encoders;
    for (int t = 0; t < threads; ++t) {
        encoders.push_back(std::make_unique<Encoder>());
        Open(*encoders.back(), o, format, width, height, 1);
    }
    std::atomic<int> ready{0};
    std::atomic<bool> go{false};
    std::atomic<int64_t> bytes{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&, t] {
            ready.fetch_add(1);
            while (!go.load(std::memory_order_acquire)) std::this_thread::yield();
            int64_t made = 0;
            for (int i = t; i < o.frames; i += threads)
                made += EncodeOne(*encoders[size_t(t)], pictures[size_t(i) % pictures.size()].frame, i);
            made += Flush(*encoders[size_t(t)]);
            bytes.fetch_add(made);
        });
    }
    while (ready.load() < threads) std::this_thread::yield();
    const auto start = std::chrono::steady_clock::now();
    go.store(true, std::memory_order_release);
    for (std::thread& w : workers) w.join();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    Report("contexts", o, threads, seconds, bytes.load());
}

// One encoder with slice threads, frame after frame.
void RunSlices(const Options& o, const std::vector<FramePtr>& pictures, AVPixelFormat format, int width, int height) {
    const int threads = std::clamp(Cores(o), 1, kMaxSliceThreads);
    Encoder e;
    Open(e, o, format, width, height, threads);
    int64_t bytes = 0;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < o.frames; ++i) bytes += EncodeOne(e, pictures[size_t(i) % pictures.size()].frame, i);
    bytes += Flush(e);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    Report("slices", o, threads, seconds, bytes);
}

// One frame at a time in bands of 16 rows, each band on its own single-threaded encoder, the
// bands taken in order by one thread per core. prores_ks bands spend the bits per macroblock
// of the whole picture, as the plug-in's bands do. With cutTail (prores_ks), the last rows (one
// fewer than the threads) are each cut into eight parts at slice boundaries (eight macroblocks),
// as the plug-in cuts them, so the threads end a frame together.
void RunBands(const Options& o, const std::vector<FramePtr>& pictures, AVPixelFormat format, int width, int height,
              bool cutTail) {
    constexpr int kBandLines = 16, kSliceWidth = 8 * 16, kPartsOfARow = 8;
    const int threads = Cores(o);
    int64_t bitsPerMb = 0;
    if (o.encoder == "prores_ks") {
        Encoder whole;
        Open(whole, o, format, width, height, 1);
        av_opt_get_int(whole.context->priv_data, "bits_per_mb", 0, &bitsPerMb);
    }
    struct Band {
        int row, x, width, lines;
    };
    const int rows = (height + kBandLines - 1) / kBandLines;
    const int slices = (width + kSliceWidth - 1) / kSliceWidth;
    const bool cut = cutTail && o.encoder == "prores_ks" && threads > 1 && slices > 1;
    const int firstCut = cut ? rows - std::min(rows, threads - 1) : rows;
    const int partWidth = (slices + kPartsOfARow - 1) / kPartsOfARow * kSliceWidth;
    std::vector<Band> bandList;
    for (int r = 0; r < rows; ++r) {
        const int step = r < firstCut ? width : partWidth;
        for (int x = 0; x < width; x += step)
            bandList.push_back({r, x, std::min(step, width - x), std::min(kBandLines, height - r * kBandLines)});
    }
    const int bands = int(bandList.size());
    std::vector<std::unique_ptr<Encoder>> encoders;
    std::vector<FramePtr> views;
    for (const Band& b : bandList) {
        encoders.push_back(std::make_unique<Encoder>());
        Open(*encoders.back(), o, format, b.width, b.lines, 1, bitsPerMb);
        views.emplace_back(av_frame_alloc());
        if (!views.back().frame) throw std::runtime_error("out of memory");
    }
    const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(format);
    std::atomic<int> next{0};
    std::atomic<int64_t> bytes{0};
    int frame = 0;
    std::barrier done(threads, [&]() noexcept { next.store(0), ++frame; });
    auto work = [&] {
        for (int f = 0; f < o.frames; ++f) {
            const AVFrame* picture = pictures[size_t(f) % pictures.size()].frame;
            int64_t made = 0;
            for (int i; (i = next.fetch_add(1)) < bands;) {
                const Band& b = bandList[size_t(i)];
                AVFrame* view = views[size_t(i)].frame;
                if (av_frame_ref(view, picture) < 0) throw std::runtime_error("out of memory");
                for (int c = 0; c < d->nb_components; ++c) {
                    const bool chroma = (c == 1 || c == 2) && !(d->flags & AV_PIX_FMT_FLAG_RGB);
                    const int p = d->comp[c].plane;
                    view->data[p] = picture->data[p] +
                                    ptrdiff_t(b.row * kBandLines >> (chroma ? d->log2_chroma_h : 0)) * view->linesize[p] +
                                    ptrdiff_t(b.x >> (chroma ? d->log2_chroma_w : 0)) * d->comp[c].step;
                }
                view->width = b.width;
                view->height = b.lines;
                made += EncodeOne(*encoders[size_t(i)], view, f);
                av_frame_unref(view);
            }
            bytes.fetch_add(made);
            done.arrive_and_wait();
        }
    };
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::thread> workers;
    for (int t = 1; t < threads; ++t) workers.emplace_back(work);
    work();
    for (std::thread& w : workers) w.join();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    Report(cutTail ? "cut-bands" : "bands", o, threads, seconds, bytes.load());
}

// Copies of frame-sized buffers on every core: the most an export that only moves the host's
// pixels into the file could reach.
void RunMemcpy(const Options& o) {
    if (o.frameBytes <= 0) throw std::runtime_error("--memcpy needs --frame-bytes");
    const int threads = Cores(o);
    const size_t size = size_t(o.frameBytes);
    std::vector<std::vector<uint8_t>> from, to;
    from.resize(size_t(threads));
    to.resize(size_t(threads));
    for (int t = 0; t < threads; ++t) {
        from[size_t(t)].assign(size, uint8_t(t + 1));  // touched, so no page is first faulted in while timed
        to[size_t(t)].assign(size, 0);
    }
    std::atomic<int> ready{0};
    std::atomic<bool> go{false};
    std::atomic<uint64_t> check{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&, t] {
            ready.fetch_add(1);
            while (!go.load(std::memory_order_acquire)) std::this_thread::yield();
            uint8_t* dst = to[size_t(t)].data();
            for (int i = t; i < o.frames; i += threads) {
                const std::vector<uint8_t>& src = from[size_t(t)];
                std::memcpy(dst, src.data(), size);
                dst[size_t(i) % size] ^= 1;  // the copies must happen
            }
            check.fetch_add(dst[0]);
        });
    }
    while (ready.load() < threads) std::this_thread::yield();
    const auto start = std::chrono::steady_clock::now();
    go.store(true, std::memory_order_release);
    for (std::thread& w : workers) w.join();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double gigabytes = double(size) * o.frames / 1e9;
    std::printf("limit: mode=memcpy encoder=none frames=%d threads=%d seconds=%.6f fps=%.2f bytes=%lld "
                "gbps=%.2f check=%llu\n",
                o.frames, threads, seconds, seconds > 0 ? o.frames / seconds : 0.0,
                static_cast<long long>(size) * o.frames, seconds > 0 ? gigabytes / seconds : 0.0,
                static_cast<unsigned long long>(check.load() & 1));
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    CLI::App app{"Times the codec library's encoder alone on all cores, or the machine's memory-copy rate."};
    app.add_option("--encoder", o.encoder, "the library's encoder name")->capture_default_str();
    app.add_option("--pix-fmt", o.pixFmt, "the encoder's input pixel format (that of --input)")->capture_default_str();
    app.add_option("-s,--size", o.size, "frame size WxH")->capture_default_str();
    app.add_option("--input", o.input, "raw pictures in --pix-fmt, looped over");
    app.add_option("--option", o.options, "an encoder option KEY=VALUE (repeatable)");
    app.add_option("--bitrate", o.bitRate, "bits a second (0: the encoder's default)")->capture_default_str();
    app.add_option("--gop", o.gop, "key-frame interval (0: the encoder's default)")->capture_default_str();
    app.add_option("--frames", o.frames, "frames to encode")->check(CLI::PositiveNumber)->capture_default_str();
    app.add_option("--threads", o.threads, "cores to use (0: all)")->capture_default_str();
    app.add_option("--mode", o.modes, "contexts, slices, bands, cut-bands (repeatable; default all)");
    app.add_flag("--memcpy", o.memcpyMode, "time memory copies of --frame-bytes instead of an encoder");
    app.add_option("--frame-bytes", o.frameBytes, "bytes of one frame, for --memcpy");
    CLI11_PARSE(app, argc, argv);
    try {
        if (o.memcpyMode) {
            RunMemcpy(o);
            return 0;
        }
        if (o.input.empty()) throw std::runtime_error("--input is needed");
        const auto [width, height] = ParseSize(o.size);
        const AVPixelFormat format = av_get_pix_fmt(o.pixFmt.c_str());
        if (format == AV_PIX_FMT_NONE) throw std::runtime_error("unknown pixel format '" + o.pixFmt + "'");
        const std::vector<FramePtr> pictures = LoadFrames(o, format, width, height);
        if (o.modes.empty()) o.modes = {"contexts", "slices", "bands", "cut-bands"};
        for (const std::string& mode : o.modes) {
            if (mode == "contexts") {
                RunContexts(o, pictures, format, width, height);
            } else if (mode == "slices") {
                RunSlices(o, pictures, format, width, height);
            } else if (mode == "bands" || mode == "cut-bands") {
                RunBands(o, pictures, format, width, height, mode == "cut-bands");
            } else {
                throw std::runtime_error("unknown mode '" + mode + "'");
            }
            std::fflush(stdout);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "encoder_limit: %s\n", e.what());
        return 1;
    }
    return 0;
}
