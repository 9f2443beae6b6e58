// The committed store in memory: the latest image of every committed object, the images that
// later commits replaced while some view may still read them, and the log of which slots each
// commit wrote.
#include <algorithm>
#include <deque>
#include <map>
#include <unordered_map>

#include "committed/committed.h"

namespace zafdb {

namespace {

struct Image {
    Object object;
    uint64_t version;  // the commit that wrote it; 0 for what every view sees
};

// A commit and the slots it wrote.
struct LogEntry {
    uint64_t version;
    std::vector<uint32_t> slots;
};

// An image that commit `at` replaced; it is the oldest kept of its slot once those before it went.
struct Replaced {
    uint64_t at;
    uint32_t slot;
};

class MemoryStore final : public CommittedStore {
public:
    explicit MemoryStore(uint32_t firstSlot) : nextSlot_(firstSlot) {}

    uint64_t latest() const override { return version_; }

    ViewMove moveView(uint64_t from, bool wantOthersChanged) override {
        ViewMove move;
        move.version = version_;
        if (wantOthersChanged) move.othersChanged = changedBetween(from, version_);
        return move;
    }

    std::optional<StoreFailure> takeFailure() override { return std::nullopt; }

    const Object* read(uint32_t slot, uint64_t asOf) const override {
        auto found = latest_.find(slot);
        if (found == latest_.end()) return nullptr;
        if (found->second.version <= asOf) return &found->second.object;
        auto older = older_.find(slot);
        if (older == older_.end()) return nullptr;
        for (auto image = older->second.rbegin(); image != older->second.rend(); ++image)
            if (image->version <= asOf) return &image->object;
        return nullptr;
    }

    CommitAnswer commit(CommitRequest& request) override {
        CommitAnswer answer;
        for (uint32_t slot : request.checked) {
            auto found = latest_.find(slot);
            if (found != latest_.end() && found->second.version > request.base) answer.conflicts.push_back(slot);
        }
        if (!answer.conflicts.empty()) {
            std::sort(answer.conflicts.begin(), answer.conflicts.end());
            return answer;
        }
        if (request.wantOthersChanged) answer.othersChanged = changedBetween(request.base, version_);
        const uint64_t version = ++version_;
        LogEntry entry{version, {}};
        entry.slots.reserve(request.images.size());
        for (ObjectImage& image : request.images) {
            entry.slots.push_back(image.slot);
            auto at = latest_.find(image.slot);
            if (at == latest_.end()) {
                latest_.emplace(image.slot, Image{std::move(image.object), version});
                continue;
            }
            if (request.othersRead) {
                older_[image.slot].push_back(std::move(at->second));
                replaced_.push_back({version, image.slot});
            }
            at->second = Image{std::move(image.object), version};
        }
        log_.push_back(std::move(entry));
        answer.committed = true;
        answer.version = version;
        return answer;
    }

    void publish(uint32_t slot, Object object) override { latest_[slot] = Image{std::move(object), 0}; }

    uint32_t reserveSlot(bool) override { return nextSlot_++; }
    uint32_t nextSlot() const override { return nextSlot_; }

    OopType findSymbol(const std::string& name) override {
        auto found = symbols_.find(name);
        return found == symbols_.end() ? 0 : found->second;
    }

    OopType internSymbol(const std::string& name, Object image, bool) override {
        if (OopType symbol = findSymbol(name)) return symbol;
        const uint32_t slot = reserveSlot(false);
        publish(slot, std::move(image));
        return symbols_[name] = heapRef(slot);
    }

    void retireBefore(uint64_t oldestBase) override {
        // A view reading commit oldestBase or later reads the image that replaced this one.
        while (!replaced_.empty() && replaced_.front().at <= oldestBase) {
            auto older = older_.find(replaced_.front().slot);
            older->second.erase(older->second.begin());
            if (older->second.empty()) older_.erase(older);
            replaced_.pop_front();
        }
        while (!log_.empty() && log_.front().version <= oldestBase) log_.pop_front();
    }

    size_t objectCount() const override { return latest_.size(); }

private:
    // The slots that the commits after `after`, up to and including `upTo`, wrote.
    std::vector<uint32_t> changedBetween(uint64_t after, uint64_t upTo) const {
        std::vector<uint32_t> slots;
        for (const LogEntry& entry : log_)
            if (entry.version > after && entry.version <= upTo)
                slots.insert(slots.end(), entry.slots.begin(), entry.slots.end());
        return slots;
    }

    std::unordered_map<uint32_t, Image> latest_;
    std::unordered_map<uint32_t, std::vector<Image>> older_;  // oldest first
    std::deque<Replaced> replaced_;                           // in the order of the commits
    std::deque<LogEntry> log_;
    std::map<std::string, OopType> symbols_;
    uint64_t version_ = 0;
    uint32_t nextSlot_;
};

}  // namespace

std::unique_ptr<CommittedStore> makeMemoryStore(uint32_t firstSlot) {
    return std::make_unique<MemoryStore>(firstSlot);
}

}  // namespace zafdb
