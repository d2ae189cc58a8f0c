// The order base and the order queue. Every order a platoon or vehicle
// carries out is an Order: a kind code, a valid flag (the order could be
// set up and can still be carried out) and a done flag (it has finished).
// An OrderQueue holds orders front first; it is the base of the platoon and
// vehicle controllers and of the force's enemy-spotted announcer. The queue
// owns its orders: whoever removes one deletes it.
#pragma once

#include <cstdint>
#include <deque>
#include <istream>
#include <memory>
#include <ostream>

class MessageArg;

// The kind codes that stand in stored queues, journals and the network
// state; their numbers never change. 2, 3 and 8 name no kind.
enum OrderKind : int32_t {
    kOrderNone = 0,
    kOrderMove = 1,
    kOrderPatrol = 4,
    kOrderRegroupMove = 5,
    kOrderArtilleryRequest = 6,
    kOrderVehicle = 7,
    kOrderDeployBridge = 9,
    kOrderRetrieveBridge = 10,
    kOrderPlaceMines = 11,
    kOrderClearMines = 12,
    kOrderMoveToLocation = 13,
    kOrderPatrolRoute = 14,
    kOrderRoam = 15,
    kOrderFollow = 16,
};

class Order
{
  public:
    Order() = default;
    Order(const Order&) = delete;
    Order& operator=(const Order&) = delete;
    virtual ~Order() = default;

    // Stored body. Every kind first calls its base's operation of the same
    // name and stops when it returns false, then handles its own fields.
    // The base body is done, then valid (binary uint8 each; text one
    // integer per line, any non-zero value reading as 1). A short or bad
    // stream leaves the stream's fail bit set.
    virtual bool ReadText(std::istream& in);
    virtual bool WriteText(std::ostream& out);
    virtual bool ReadBinary(std::istream& in);
    virtual bool WriteBinary(std::ostream& out);

    // Endings: Cancel and Complete set done in the kinds, Fail gives up.
    // All three do nothing here.
    virtual void Cancel() {}
    virtual void Complete() {}
    virtual void Fail() {}
    // One tick of the front order; dt in seconds.
    virtual void Update(float /*dt*/) {}

    int32_t GetType() const { return mType; }
    bool IsValid() const { return mValid; }
    bool IsDone() const { return mDone; }

    // Set by each kind's constructor; 0 only in a bare base.
    int32_t mType = kOrderNone;
    bool mValid = false;
    bool mDone = false;
};

class OrderQueue
{
  public:
    OrderQueue() = default;
    OrderQueue(const OrderQueue&) = delete;
    OrderQueue& operator=(const OrderQueue&) = delete;
    virtual ~OrderQueue() = default;

    // One tick; the base does nothing (the controllers override it).
    virtual void Update(float /*dt*/) {}
    // Message 49 (cancel): on a non-empty queue cancels the front order
    // only (unless it is done already), then deletes every queued order; 1
    // either way. Any other
    // message: 0. Derived handlers add their own 0 or 1 to this result.
    virtual int HandleMessage(int number, MessageArg* a1, MessageArg* a2);

    bool IsEnabled() const { return mEnabled; }
    bool IsEmpty() const { return mOrders.empty(); }
    uint32_t GetLength() const { return static_cast<uint32_t>(mOrders.size()); }
    // The order being carried out; null when the queue is empty.
    Order* Front() const { return mOrders.empty() ? nullptr : mOrders.front().get(); }
    void PushBack(std::unique_ptr<Order> order) { mOrders.push_back(std::move(order)); }
    void PushFront(std::unique_ptr<Order> order) { mOrders.push_front(std::move(order)); }
    // Removes and deletes the front order; nothing on an empty queue.
    void DeleteFront()
    {
        if (!mOrders.empty())
            mOrders.pop_front();
    }
    // Removes and deletes every order, without cancelling any.
    void DeleteAll() { mOrders.clear(); }

    // Cleared at construction; the derived controller sets it once bound
    // to its platoon, vehicle or force. Owners pass messages and ticks only
    // while it is set.
    bool mEnabled = false;
    // Front first; owned.
    std::deque<std::unique_ptr<Order>> mOrders;
};

// A new order of the kind with placeholder arguments (no platoon or vehicle
// found, no message sent), ready for a body read; null for a code that
// names no kind.
std::unique_ptr<Order> CreateOrderOfKind(int32_t code);
bool IsOrderKind(int32_t code);

// Stored queue. Binary: int32 count, then per order int32 code and the
// kind's body (no lengths). Text: the count, then per order the code, the
// body and one empty line. The readers append to the queue; a count that
// cannot fit in the bytes left, a code that names no kind or a bad body
// logs one line, sets the fail bit and leaves the queue as it was.
std::ostream& WriteOrderQueueBinary(std::ostream& out, const OrderQueue& queue);
std::istream& ReadOrderQueueBinary(std::istream& in, OrderQueue& queue);
std::ostream& WriteOrderQueueText(std::ostream& out, const OrderQueue& queue);
std::istream& ReadOrderQueueText(std::istream& in, OrderQueue& queue);
