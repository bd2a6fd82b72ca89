/*
 * Encodes one picture through a fresh module instance, into the file at `path` or, when that is
 * null, into memory handed back in the outcome. The verdict waits until writer and instance are
 * gone, so a write that succeeded can still fail on unbalanced objects.
 */
#include "write_call.h"

#include "refhost/image_export.h"
#include "refhost/instance.h"
#include "tool/refusal_reason.h"

namespace pybmp {

WriteOutcome WriteThroughModule(const refhost::ModuleLibrary& module, const PictureView& picture,
                                const tool::EncodeSettings& settings, const std::string* path) {
    WriteOutcome outcome;
    refhost::Environment env(module);
    ArraySource& source = env.Make<ArraySource>(picture);
    refhost::MemoryFilePtr memory = refhost::MakeMemoryFile();
    {
        refhost::Instance instance(env);
        outcome.code = instance.initResult();
        if (outcome.code == kVekOk) {
            auto writer = instance.Get<IVekWriter>(kIidVekWriter, &outcome.code);
            // A missing writer must not leave kVekOk standing, or the block below would
            // dereference null.
            if (!writer && outcome.code == kVekOk) outcome.code = kErrGeneric;
            if (writer) outcome.code = tool::SetExportOptions(env, writer.get(), settings);
            if (outcome.code == kVekOk) {
                writer->ops->SetPixelSource(writer.get(), source.get());
                if (path == nullptr) {
                    outcome.code = refhost::WriteToMemory(env, writer.get(), memory);
                } else {
                    const FileReference file = env.PathReference(*path);
                    outcome.code = writer->ops->WriteToFile(writer.get(), &file);
                }
            }
        }
    }
    // Comes after the writer's scope and before the report, which would otherwise still find this
    // reference held.
    source.Release();
    const std::string problems = env.Report();
    if (outcome.code != kVekOk) {
        outcome.reason = "the module could not write the image: " + tool::ResultText(outcome.code);
    } else if (!problems.empty()) {
        outcome.code = kErrGeneric;
        outcome.reason = "the module left host objects out of balance: " + problems;
    } else if (path == nullptr) {
        // Bytes are handed over only on full success; after a write to a path they stay empty.
        outcome.bytes = std::move(memory->bytes);
    }
    return outcome;
}

}  // namespace pybmp
