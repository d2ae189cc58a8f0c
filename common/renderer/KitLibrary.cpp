/*
 * Loads kit files into ModelKit objects and caches them by file name. GetModelKit loads a single
 * file as variant 0, 0, while ReadModelList merges the files named in a text list into one kit.
 * Both go through LoadKit, which checks its arguments, lets ReadKitFile parse the file into
 * meshes, parent names and part records, and passes these to AssembleKit to build the node tree.
 * The library owns the kits in mKits and deletes them when destroyed.
 */
#include "common/renderer/KitLibrary.h"

#include <fstream>
#include <memory>
#include <string>

#include "common/renderer/KitModel.h"
#include "common/renderer/KitReader.h"
#include "common/renderer/LitTriangleListPart.h"
#include "common/renderer/Mesh.h"
#include "common/renderer/ModelKit.h"
#include "common/renderer/RendererFiles.h"
#include "core/LogStream.h"
#include "core/PathName.h"

namespace {

// The cache key of a name: lower-cased, folder dropped.
String KeyOf(const char* name)
{
    // Dropping the folder means that two files of the same name in different folders share one
    // cache entry, and the first loaded wins.
    PathName lowered(name);
    lowered.ToLower();
    return lowered.GetFileName();
}

bool IsBlank(int c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// The next whitespace-delimited word; the part of a word beyond the limit is
// read and dropped (too long is set). False at the end of the file.
bool ReadWord(FILE* file, std::string& word, bool& tooLong)
{
    word.clear();
    tooLong = false;
    int c = std::fgetc(file);
    while (c != EOF && IsBlank(c))
        c = std::fgetc(file);
    if (c == EOF)
        return false;
    while (c != EOF && !IsBlank(c)) {
        if (word.size() < KitLibrary::kMaxListWord)
            word += static_cast<char>(c);
        else
            tooLong = true;
        c = std::fgetc(file);
    }
    // The delimiter goes back to the stream, so the next reader starts exactly at the end of the
    // word.
    if (c != EOF)
        std::ungetc(c, file);
    return true;
}

// An unsigned 16-bit number after optional blanks and sign; values that do
// not fit come out above 2, where the selectors are refused.
bool ReadSelector(FILE* file, uint16_t& value)
{
    int c = std::fgetc(file);
    while (c != EOF && IsBlank(c))
        c = std::fgetc(file);
    bool negative = false;
    if (c == '+' || c == '-') {
        negative = c == '-';
        c = std::fgetc(file);
    }
    if (c == EOF || c < '0' || c > '9') {
        // Only the offending character is put back; blanks and a sign before it stay consumed.
        if (c != EOF)
            std::ungetc(c, file);
        return false;
    }
    uint32_t number = 0;
    while (c != EOF && c >= '0' && c <= '9') {
        // Clamping at every digit prevents wrap-around: 70000 reaches 7000, then 70000, and is
        // held at 65535.
        number = std::min<uint32_t>(number * 10 + static_cast<uint32_t>(c - '0'), 0xFFFF);
        c = std::fgetc(file);
    }
    if (c != EOF)
        std::ungetc(c, file);
    // A negative number becomes 65535 rather than wrapping to a small selector; -0 is still 0.
    value = negative && number != 0 ? 0xFFFF : static_cast<uint16_t>(number);
    return true;
}

// The rest of the line after blanks (line ends included), without its
// trailing blanks. False when nothing is left.
bool ReadLineRest(FILE* file, std::string& text, bool& tooLong)
{
    text.clear();
    tooLong = false;
    int c = std::fgetc(file);
    // Since line ends count as blanks here, an entry with no file name takes the following line as
    // its name.
    while (c != EOF && IsBlank(c))
        c = std::fgetc(file);
    if (c == EOF)
        return false;
    while (c != EOF && c != '\n') {
        if (text.size() < KitLibrary::kMaxListWord)
            text += static_cast<char>(c);
        else
            tooLong = true;
        c = std::fgetc(file);
    }
    // Also removes the carriage return of a CR LF line, which the loop above keeps.
    while (!text.empty() && IsBlank(static_cast<unsigned char>(text.back())))
        text.pop_back();
    return !text.empty();
}

std::string Lower(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

} // namespace

KitLibrary::KitLibrary() = default;

KitLibrary::~KitLibrary()
{
    // Pointers handed out by GetModelKit die here, so callers must not use them after the library.
    for (auto& [name, kit] : mKits)
        delete kit;
    mKits.clear();
}

// True once per key, so a missing kit requested repeatedly is logged a single time. When the list
// is full, new failures return false as well and go unlogged, which bounds both the list and the
// log.
bool KitLibrary::FirstFailure(const String& key)
{
    for (const String& failed : mFailedKits)
        if (failed == key)
            return false;
    if (mFailedKits.size() >= kFailureLimit)
        return false;
    mFailedKits.push_back(key);
    return true;
}

ModelKit* KitLibrary::GetModelKit(const char* name)
{
    if (name == nullptr)
        return nullptr;
    const String key = KeyOf(name);
    auto found = mKits.find(key);
    if (found != mKits.end())
        return found->second;
    // Failures are not cached as kits: each later call tries the file again, and a file that has
    // appeared since then loads.
    if (!PathName(name).Exists()) {
        if (FirstFailure(key))
            LogLine(std::string("Could not find ModelKit file - ") + name);
        return nullptr;
    }
    // Held by a unique_ptr until the load succeeds, so a failed load frees the kit and leaves
    // mKits unchanged.
    auto kit = std::make_unique<ModelKit>();
    if (!LoadKit(kit.get(), name, 0, 0, nullptr)) {
        if (FirstFailure(key))
            LogLine(std::string("Could not load ModelKit file - ") + name);
        return nullptr;
    }
    kit->mName = PathName(name).GetFileName();
    ModelKit* result = kit.release();
    mKits.emplace(key, result);
    return result;
}

ModelKit* KitLibrary::ReadModelList(FILE* file, const char* listName, bool copy)
{
    if (listName == nullptr)
        return nullptr;
    const String key = KeyOf(listName);
    std::unique_ptr<ModelKit> kit;
    // A cached list is answered without reading from the file, whose position then stays where it
    // was.
    auto found = mKits.find(key);
    if (found != mKits.end()) {
        if (!copy)
            return found->second;
        kit = std::make_unique<ModelKit>(*found->second);
    } else if (file != nullptr) {
        std::string word;
        bool tooLong = false;
        // Scans for the word "model" in any case and skips other words. An entry such as "model 0
        // 1 Tank.kit" loads models\tank.kit with selectors 0 and 1.
        while (ReadWord(file, word, tooLong)) {
            if (tooLong || Lower(word) != "model")
                continue;
            uint16_t first = 0, second = 0;
            std::string fileName;
            if (!ReadSelector(file, first) || !ReadSelector(file, second) || !ReadLineRest(file, fileName, tooLong))
                break;
            fileName = Lower(fileName);
            const std::string path = "Models\\" + fileName;
            // A name cut at the limit cannot name the file it meant, and a
            // name may not leave the models folder.
            if (tooLong || !KitReader::StaysInside(fileName.c_str()) || !PathName(path.c_str()).Exists()) {
                LogLine("Could not find ModelKit file - " + fileName);
                return nullptr;
            }
            if (!kit)
                kit = std::make_unique<ModelKit>();
            // Every entry loads into the same kit, which is how one kit gathers several variants.
            if (!LoadKit(kit.get(), path.c_str(), first, second, nullptr)) {
                LogLine("Could not load ModelKit file - " + fileName);
                return nullptr;
            }
        }
    }
    // A list without a usable entry, or a null file with nothing cached, ends here.
    if (!kit)
        return nullptr;
    kit->mName = PathName(listName).GetFileName();
    ModelKit* result = kit.release();
    // emplace does not replace an existing key. A kit copied from a cached one therefore stays out
    // of the map, and the caller holds the only pointer to it.
    mKits.emplace(key, result);
    return result;
}

bool KitLibrary::ReadKitFile(const char* fileName, std::vector<Mesh*>& meshes, std::map<String, String>& hierarchy,
                             std::vector<std::vector<KitPartRecord>>& partLists)
{
    String found;
    std::ifstream in;
    std::vector<uint8_t> bytes;
    bool readable = fileName != nullptr && FindRendererFile(found, String(fileName)) && OpenRendererFile(in, found);
    if (readable) {
        in.seekg(0, std::ios::end);
        const std::streamoff size = in.tellg();
        in.seekg(0, std::ios::beg);
        // The size is checked before the resize, so a huge file is refused without allocating;
        // tellg gives -1 on failure, which the first test catches.
        readable = size >= 0 && static_cast<uint64_t>(size) <= KitReader::kMaxFileSize;
        if (readable) {
            bytes.resize(static_cast<size_t>(size));
            // An empty file skips the read and goes to KitReader with size 0.
            readable = bytes.empty() || in.read(reinterpret_cast<char*>(bytes.data()), size).good();
        }
    }
    if (!readable) {
        gLogStream << "\"" << (static_cast<const char*>(found) != nullptr ? static_cast<const char*>(found) : "")
                   << "\" is NOT a valid .KIT file!" << "\n";
        gLogStream.Flush();
        return false;
    }
    KitReader reader(*this);
    return reader.Read(bytes.data(), bytes.size(), String(fileName), found, meshes, hierarchy, partLists);
}

bool KitLibrary::LoadKit(ModelKit* kit, const char* fileName, uint16_t first, uint16_t second, FaceFilter filter)
{
    int c = 0;
    String found;
    // The arguments are checked before anything is read, and the kit is not touched until the
    // whole file has parsed, so a false result leaves it as it was. The index c is discarded here;
    // AssembleKit derives it again.
    if (kit == nullptr || fileName == nullptr || !KitModel::VariantIndex(first, second, c) ||
        !FindRendererFile(found, String(fileName)))
        return false;
    std::vector<Mesh*> meshes;
    std::map<String, String> hierarchy;
    std::vector<std::vector<KitPartRecord>> partLists;
    if (!ReadKitFile(fileName, meshes, hierarchy, partLists))
        return false;
    AssembleKit(kit, fileName, first, second, filter, meshes, hierarchy, partLists);
    return true;
}

void KitLibrary::AssembleKit(ModelKit* kit, const char* fileName, uint16_t first, uint16_t second,
                             FaceFilter filter, const std::vector<Mesh*>& meshes,
                             const std::map<String, String>& hierarchy,
                             const std::vector<std::vector<KitPartRecord>>& partLists)
{
    int c = 0;
    // meshes and partLists are parallel arrays: entry i of both describes the same object.
    if (kit == nullptr || fileName == nullptr || !KitModel::VariantIndex(first, second, c) ||
        meshes.size() != partLists.size())
        return;
    std::map<String, KitModel*> nodes;
    std::vector<KitModel*> made;
    for (size_t i = 0; i < meshes.size(); ++i) {
        Mesh* mesh = meshes[i];
        // A mesh without positions keeps a null part but still gets a node, so it can serve as a
        // parent in the hierarchy.
        LitTriangleListPart* part = nullptr;
        if (mesh->mPositions.mCount >= 1) {
            part = new LitTriangleListPart();
            part->Build(mesh, filter);
            part->mBounds = mesh->mBounds;
            part->mName = mesh->mName;
            PathName key = String(fileName) + ":" + part->mName.GetBaseName();
            // The index byte separates meshes that share a base name: mesh 65 adds 'A'. It repeats
            // after 256 meshes.
            key += static_cast<char>(i % 256);
            AddPart(key, part);
            part->ApplyGamma();
            part->PropagateColors();
        }
        // A node already in the kit from an earlier load is reused, and this load fills its slot
        // c. Nodes made in this loop are not attached yet, so a repeated name within one file gets
        // a second node.
        KitModel* node = kit->FindPart(mesh->mName);
        if (node == nullptr) {
            node = new KitModel(mesh->mName);
            made.push_back(node);
        }
        node->mParts[c] = part;
        node->SetPartRecords(partLists[i], first, second);
        // The first node of a name keeps the entry; a later duplicate is left out of the linking
        // below.
        nodes.emplace(mesh->mName, node);
    }
    // Linking waits until all nodes exist, because a parent may come after its child in the file.
    for (auto& [name, node] : nodes) {
        auto parent = hierarchy.find(name);
        const String parentName = parent != hierarchy.end() ? parent->second : String("");
        // The parent name "*" marks a root, which goes to the kit itself; other nodes are attached
        // to the node of that name.
        if (parentName == "*") {
            kit->AddModel(node, first, second);
        } else {
            auto holder = nodes.find(parentName);
            if (holder != nodes.end())
                holder->second->AttachChild(node, first, second);
        }
    }
    // Nodes this load made that nothing took (parent not in the file, or a
    // second object of the same name) go again.
    // (Listed before any is deleted: deleting one deletes its children.)
    std::vector<KitModel*> orphans;
    // Only nodes made by this call are candidates, so those reused from the kit are not deleted
    // here.
    for (KitModel* node : made)
        if (node->mReferenceCount == 0)
            orphans.push_back(node);
    for (KitModel* node : orphans)
        delete node;
}
