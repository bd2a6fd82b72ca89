/*
 * Drives one image read from start to end: it registers the source, makes a receptor and an
 * instance, gets the reader and calls ReadImage. The first step that fails ends the read and its
 * code becomes the result. ReadBmp and ReadBmpFile differ only in how the source is registered.
 */
#include "refhost/read_bmp.h"

#include "refhost/instance.h"

namespace refhost {
namespace {

ReadOutcome ReadSource(Environment& env, uint32_t source, const ReceptorPlan& plan, Image* target) {
    ReadOutcome outcome;
    // Made before the instance, so outcome.receptor is set even when the instance fails to start.
    PixelReceptorHost& receptor = env.Make<PixelReceptorHost>(plan, target);
    outcome.receptor = &receptor;
    {
        Instance instance(env);
        outcome.result = instance.initResult();
        if (outcome.result != kVekOk) return outcome;
        auto reader = instance.Get<IVekReader>(kIidVekReader, &outcome.result);
        if (!reader) return outcome;
        outcome.result = reader->ops->SetReadSource(reader.get(), source);
        if (outcome.result == kVekOk)
            outcome.result = reader->ops->ReadImage(reader.get(), receptor.get(), &kIidVekReceptorPixels);
    }
    // With a target passed in, outcome.image stays as it was constructed.
    if (target == nullptr) outcome.image = receptor.image();
    return outcome;
}

}  // namespace

ReadOutcome ReadBmp(Environment& env, MemoryFilePtr file, const ReceptorPlan& plan, Image* target) {
    return ReadSource(env, env.AddMemorySource(std::move(file)), plan, target);
}

ReadOutcome ReadBmpFile(Environment& env, const std::string& path, const ReceptorPlan& plan, Image* target) {
    return ReadSource(env, env.AddPathSource(path), plan, target);
}

CheckedRead ReadBmpChecked(const ModuleLibrary& module, const std::vector<uint8_t>& bytes, const ReceptorPlan& plan) {
    CheckedRead read;
    Environment env(module);
    ReadOutcome outcome = ReadBmp(env, MakeMemoryFile(bytes), plan);
    read.result = outcome.result;
    read.image = std::move(outcome.image);
    // The refusal is copied out because the receptor does not outlive env, which ends with this
    // function.
    if (outcome.receptor != nullptr) read.refusal = outcome.receptor->refusal();
    read.problems = env.Report();
    return read;
}

}  // namespace refhost
