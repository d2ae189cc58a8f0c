/*
 * Keeps a sorted list of root models and passes drawing, lighting and alpha calls on to each root
 * with the two variant selectors. Lookups ask the roots in list order and stop at the first that
 * answers. The flags list runs parallel to the roots, one row per root, so both must change
 * together. The kit holds a reference on each root and gives it up on destruction.
 */
#include "common/renderer/ModelKit.h"

ModelKit::ModelKit() = default;

ModelKit::ModelKit(const ModelKit& other) : mName(other.mName), mModelFlags(other.mModelFlags)
{
    // Copying in the source's order keeps the roots sorted and in step with the flags already
    // copied. Each new node has this kit as its only holder, hence a count of 1.
    for (const KitModel* root : other.mModels) {
        KitModel* copy = new KitModel(*root);
        copy->mReferenceCount = 1;
        mModels.push_back(copy);
    }
}

ModelKit::~ModelKit()
{
    for (KitModel* root : mModels)
        KitModel::Unhold(root);
}

void ModelKit::Draw(const Vector3& position, const Quat& orientation, const Vector3& scale, uint16_t first,
                    uint16_t second, int32_t passFlags)
{
    for (KitModel* root : mModels)
        root->Draw(position, orientation, scale, first, second, passFlags);
}

KitModel* ModelKit::FindModel(const String& name) const
{
    return KitModel::FindSorted(mModels, name);
}

KitModel* ModelKit::FindPart(const String& name) const
{
    // The roots are tried first, so a root wins over a node of the same name deeper in an earlier
    // tree.
    if (KitModel* root = FindModel(name))
        return root;
    for (KitModel* root : mModels)
        if (KitModel* found = root->FindPart(name))
            return found;
    return nullptr;
}

Vector3 ModelKit::GetPartPosition(const String& name, uint16_t first, uint16_t second) const
{
    for (KitModel* root : mModels) {
        Vector3 position;
        if (root->GetPartPosition(name, first, second, position))
            return position;
    }
    return Vector3(0.0f, 0.0f, 0.0f);
}

Quat ModelKit::GetPartOrientation(const String& name, uint16_t first, uint16_t second) const
{
    for (KitModel* root : mModels) {
        Quat orientation;
        if (root->GetPartOrientation(name, first, second, orientation))
            return orientation;
    }
    return Quat();
}

const KitPartRecord* ModelKit::FindPartRecord(const String& name, uint16_t first, uint16_t second) const
{
    for (KitModel* root : mModels)
        if (const KitPartRecord* record = root->FindPartRecord(name, first, second))
            return record;
    return nullptr;
}

BoundingBox ModelKit::GetBoundingBox(uint16_t first, uint16_t second) const
{
    BoundingBox box;
    for (KitModel* root : mModels) {
        const BoundingBox rootBox = root->GetBoundingBox(first, second);
        // Roots without x extent are left out of the union; when that is all of them, the box
        // keeps its default state.
        if (rootBox.mMax.x - rootBox.mMin.x > 0.0f)
            box.Merge(rootBox);
    }
    return box;
}

void ModelKit::LightParts(Light& light, uint16_t first, uint16_t second)
{
    for (KitModel* root : mModels)
        root->LightParts(light, first, second);
}

void ModelKit::LightPartsAfresh(Light& light, uint16_t first, uint16_t second)
{
    for (KitModel* root : mModels)
        root->LightPartsAfresh(light, first, second);
}

void ModelKit::SetAlpha(uint8_t alpha, uint16_t first, uint16_t second)
{
    for (KitModel* root : mModels)
        root->SetAlpha(alpha, first, second);
}

bool ModelKit::AddModel(KitModel* model, uint16_t first, uint16_t second)
{
    int c = 0;
    // VariantIndex checks the selectors and fills in c, so a refused call leaves the kit
    // untouched.
    if (model == nullptr || !KitModel::VariantIndex(first, second, c))
        return false;
    KitModel* root = FindModel(model->mName);
    bool inserted = false;
    if (root != nullptr) {
        // Adding a root to its own kit again has nothing to merge and only marks the variant.
        if (root != model) {
            root->mParts[c] = model->mParts[c];
            for (const auto& [name, record] : model->mPartRecords[c])
                root->mPartRecords[c].emplace(name, record);
        }
        // The name is already present, so this call serves to find the root's index. The merged
        // model gains no reference here and does not become part of the kit's list.
        mModelFlags[KitModel::InsertSorted(mModels, mModelFlags, root, inserted)][c] = 1;
        return true;
    }
    const size_t index = KitModel::InsertSorted(mModels, mModelFlags, model, inserted);
    // This hold is matched by the Unhold in the destructor.
    ++model->mReferenceCount;
    mModelFlags[index][c] = 1;
    return true;
}

// The reference is taken only when the model went in, so a refused model keeps its count. No
// variant is marked here.
bool ModelKit::InsertModel(KitModel* model)
{
    if (model == nullptr)
        return false;
    bool inserted = false;
    KitModel::InsertSorted(mModels, mModelFlags, model, inserted);
    if (inserted)
        ++model->mReferenceCount;
    return inserted;
}
