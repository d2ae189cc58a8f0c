#include "orders/Order.h"

#include <list>

#include "core/LogStream.h"
#include "game/GameMessages.h"
#include "orders/OrderSupport.h"
#include "world/StateFields.h"

namespace {

// The smallest stored order: a code and the base body (binary 4 + 2 bytes,
// text "1 0 0 " at the least).
constexpr int64_t kMinOrderBytes = 6;
constexpr int64_t kMinOrderChars = 6;

std::istream& RejectQueue(std::istream& in, const char* form, const char* reason, int64_t detail)
{
    gLogStream << "OrderQueue: " << form << " queue refused: " << reason << " " << static_cast<int>(detail)
               << "\n";
    gLogStream.Flush();
    in.setstate(std::ios::failbit);
    return in;
}

// Reads count orders into a temporary list; the queue takes them only when
// every one was read whole.
template <typename ReadCode, typename ReadBody>
std::istream& ReadOrders(std::istream& in, OrderQueue& queue, const char* form, int64_t count,
                         ReadCode readCode, ReadBody readBody)
{
    std::list<std::unique_ptr<Order>> read;
    for (int64_t i = 0; i < count; ++i) {
        int32_t code = 0;
        if (!readCode(code))
            return RejectQueue(in, form, "short order code at order", i);
        std::unique_ptr<Order> order = CreateOrderOfKind(code);
        if (order == nullptr)
            return RejectQueue(in, form, "unknown order code", code);
        if (!readBody(*order) || in.fail())
            return RejectQueue(in, form, "bad body of order code", code);
        read.push_back(std::move(order));
    }
    for (auto& order : read)
        queue.PushBack(std::move(order));
    return in;
}

} // namespace

bool Order::ReadText(std::istream& in)
{
    StateLocale classic(in);
    ReadStateTextFlag(in, mDone);
    ReadStateTextFlag(in, mValid);
    return !in.fail();
}

bool Order::WriteText(std::ostream& out)
{
    StateLocale classic(out);
    WriteStateLine(out, mDone ? 1 : 0);
    WriteStateLine(out, mValid ? 1 : 0);
    return true;
}

bool Order::ReadBinary(std::istream& in)
{
    return ReadStateFlag(in, mDone) && ReadStateFlag(in, mValid);
}

bool Order::WriteBinary(std::ostream& out)
{
    WriteStateFlag(out, mDone);
    WriteStateFlag(out, mValid);
    return true;
}

int OrderQueue::HandleMessage(int number, MessageArg*, MessageArg*)
{
    if (number != kMsgOrderCancel)
        return 0;
    if (mOrders.empty())
        return 1;
    // Only the running order is cancelled (so a move still reports its
    // end); the rest are dropped unseen. An order that has ended already
    // (it leaves the queue on the next tick) does not end a second time.
    if (!mOrders.front()->IsDone())
        mOrders.front()->Cancel();
    mOrders.clear();
    return 1;
}

std::ostream& WriteOrderQueueBinary(std::ostream& out, const OrderQueue& queue)
{
    WriteStateInt32(out, static_cast<int32_t>(queue.mOrders.size()));
    for (const auto& order : queue.mOrders) {
        WriteStateInt32(out, order->mType);
        order->WriteBinary(out);
    }
    return out;
}

std::istream& ReadOrderQueueBinary(std::istream& in, OrderQueue& queue)
{
    int32_t count = 0;
    if (!ReadStateInt32(in, count))
        return RejectQueue(in, "binary", "short count", 0);
    if (count <= 0)
        return in;
    if (!StateCountFits(in, count, kMinOrderBytes))
        return RejectQueue(in, "binary", "count beyond the bytes left", count);
    return ReadOrders(
        in, queue, "binary", count, [&in](int32_t& code) { return ReadStateInt32(in, code); },
        [&in](Order& order) { return order.ReadBinary(in); });
}

std::ostream& WriteOrderQueueText(std::ostream& out, const OrderQueue& queue)
{
    StateLocale classic(out);
    WriteStateLine(out, static_cast<uint32_t>(queue.mOrders.size()));
    for (const auto& order : queue.mOrders) {
        WriteStateLine(out, order->mType);
        order->WriteText(out);
        out << '\n';
        out.flush();
    }
    return out;
}

std::istream& ReadOrderQueueText(std::istream& in, OrderQueue& queue)
{
    StateLocale classic(in);
    // The count is written unsigned; a value above 2^31 is a negative count
    // and reads nothing.
    int64_t count = 0;
    if (!(in >> count))
        return RejectQueue(in, "text", "short count", 0);
    if (count > 0x7FFFFFFF)
        count -= int64_t{1} << 32;
    if (count <= 0)
        return in;
    if (!StateCountFits(in, count, kMinOrderChars))
        return RejectQueue(in, "text", "count beyond the characters left", count);
    return ReadOrders(
        in, queue, "text", count, [&in](int32_t& code) { return static_cast<bool>(in >> code); },
        [&in](Order& order) { return order.ReadText(in); });
}
