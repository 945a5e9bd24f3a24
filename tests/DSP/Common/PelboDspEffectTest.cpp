/*
 * Covers the effect base class and its sample FIFO. A minimal module that halves its input is used
 * to check metering, the multi flag and deletion through a base pointer. The FIFO is then filled
 * past capacity, wrapped, fed by the module's spectrum push, and shared between a writer thread
 * and a reader thread.
 */
#include "DSP/Common/PelboDspEffect.h"
#include "support/AudioTestHelpers.h"
#include "support/RealtimeGuard.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

// Stored module orders hold these numbers.
static_assert (static_cast<int> (PelboDspEffect::Type::Format) == 0);
// Each enumerator is pinned to its stored number, so changing any value or inserting a type ahead
// of one fails compilation here.
static_assert (static_cast<int> (PelboDspEffect::Type::Dirt) == 1);
static_assert (static_cast<int> (PelboDspEffect::Type::IR) == 2);
static_assert (static_cast<int> (PelboDspEffect::Type::Width) == 3);
static_assert (static_cast<int> (PelboDspEffect::Type::Space) == 4);

namespace
{
struct BareModule : PelboDspEffect
{
    explicit BareModule (bool* destroyedFlag = nullptr) : destroyed (destroyedFlag) {}
    ~BareModule() override
    {
        if (destroyed != nullptr)
            *destroyed = true;
    }
    void initialize (double, int, int) override {}
    // Halving makes the output peak differ from the input peak, so the metering test can tell the
    // input and output meters apart.
    void processBuffer (double** channels, int numChannels, int numSamples) override
    {
        for (int c = 0; c < numChannels; ++c)
            for (int i = 0; i < numSamples; ++i)
                channels[c][i] *= 0.5;
    }
    Type getType() const override { return Type::Space; }

    bool* destroyed;
};
} // namespace

TEST (PelboDspEffect, ModuleIsMeteredAndOwnedThroughTheBase)
{
    bool destroyed = false;
    PelboDspEffect* module = new BareModule (&destroyed);
    EXPECT_TRUE (module->meteringOn);
    EXPECT_TRUE (module->getIsMulti());
    EXPECT_EQ (module->getType(), PelboDspEffect::Type::Space);

    module->prepare (48000.0, 2, 64);
    testsupport::Block block (64);
    block.channel (0)[10] = 0.8;
    block.channel (1)[3] = -0.4;
    {
        testsupport::RealtimeGuard guard;
        module->process (block.channels(), 2, 64);
    }
    // The meters hold each channel's absolute peak before and after processBuffer: 0.8 in and 0.8
    // * 0.5 = 0.4 out on the left, and |-0.4| = 0.4 in on the right.
    EXPECT_FLOAT_EQ (module->inL, 0.8f);
    EXPECT_FLOAT_EQ (module->outL, 0.4f);
    EXPECT_FLOAT_EQ (module->inR, 0.4f); // magnitude: a negative peak counts

    module->setIsMulti (false);
    EXPECT_FALSE (module->getIsMulti());

    delete module;
    EXPECT_TRUE (destroyed);
}

TEST (SampleFIFO, DropsValuesThatFindItFullAndKeepsOrderAcrossTheWrap)
{
    SampleFIFO<float> fifo;
    std::vector<float> values (5000);
    for (int i = 0; i < 5000; ++i)
        values[(size_t) i] = (float) i;

    // Of 5000 values, an empty queue accepts 4095. A push into the full queue returns 0 and
    // discards its value rather than overwriting older data.
    EXPECT_EQ (fifo.push (values.data(), 5000), 4095); // one slot always stays free
    EXPECT_EQ (fifo.getNumReady(), 4095);
    EXPECT_EQ (fifo.getFreeSpace(), 0);
    EXPECT_EQ (fifo.push (values.data(), 1), 0);

    std::vector<float> out (5000, -1.0f);
    EXPECT_EQ (fifo.pull (out.data(), 1000), 1000);
    // After 1000 have been pulled, all 905 fit, which brings the ready count to 3095 + 905 = 4000.
    // A pull of up to 5000 returns only those 4000, so out holds 0 to 4999 in order.
    EXPECT_EQ (fifo.push (values.data() + 4095, 905), 905); // wraps past the end of the storage
    EXPECT_EQ (fifo.pull (out.data() + 1000, 5000), 4000);
    for (int i = 0; i < 5000; ++i)
        ASSERT_EQ (out[(size_t) i], (float) i);
    EXPECT_EQ (fifo.pull (out.data(), 10), 0);
}

TEST (SampleFIFO, ModuleFeedsTheMeanOfItsChannels)
{
    BareModule module;
    testsupport::Block stereo (4);
    testsupport::Block mono (3, 1);
    for (int i = 0; i < 4; ++i)
    {
        stereo.channel (0)[i] = 0.5 * i;
        stereo.channel (1)[i] = -0.25;
    }
    for (int i = 0; i < 3; ++i)
        mono.channel (0)[i] = 0.1 * (i + 1);
    {
        testsupport::RealtimeGuard guard;
        module.pushToSpectrumQueue (stereo.channels(), 2, 4);
        module.pushToSpectrumQueue (mono.channels(), 1, 3);
        module.pushToSpectrumQueue (mono.channels(), 1, 0);
    }

    float out[8] = {};
    ASSERT_EQ (module.fftFifo.pull (out, 8), 7);
    // Each stereo frame becomes (L + R) / 2, e.g. (0.5 * 1 - 0.25) / 2 = 0.125. Mono samples pass
    // unchanged, and the zero-length push adds nothing, for 4 + 3 = 7 values.
    const float expected[7] = { -0.125f, 0.125f, 0.375f, 0.625f, 0.1f, 0.2f, 0.3f };
    for (int i = 0; i < 7; ++i)
        EXPECT_FLOAT_EQ (out[i], expected[i]);
}

// One audio-like writer and one reader on their own threads: the reader sees the written values
// in order, each at most once, and nothing else; values that met a full queue are simply gone.
TEST (SampleFIFO, OneWriterAndOneReaderHandOverWithoutCorruption)
{
    SampleFIFO<float> fifo;
    constexpr int total = 512 * 800;
    std::atomic<bool> done { false };
    int written = 0;

    std::thread writer ([&]
    {
        float chunk[512];
        for (int next = 0; next < total; next += 512)
        {
            for (int i = 0; i < 512; ++i)
                chunk[i] = (float) (next + i);
            written += fifo.push (chunk, 512);
            if ((next / 512) % 16 == 0)
                std::this_thread::yield();
        }
        done = true;
    });

    int read = 0;
    float last = -1.0f;
    bool ordered = true;
    float block[512];
    // Reading goes on after done is set until the queue is empty, so values pushed just before the
    // flag are still counted. written is a plain int but is only compared after join, which orders
    // the writer's updates before that read.
    while (! done || fifo.getNumReady() > 0)
    {
        const int n = fifo.pull (block, 512);
        for (int i = 0; i < n; ++i)
        {
            ordered = ordered && block[i] > last && block[i] < (float) total;
            last = block[i];
        }
        read += n;
    }
    writer.join();

    EXPECT_TRUE (ordered);
    EXPECT_EQ (read, written);
    EXPECT_GT (read, 0);
}
