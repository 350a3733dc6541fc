#include "sound/PulseConnection.h"

#include <pulse/pulseaudio.h>

#include <cstdint>

void PulseConnection::StreamDeleter::operator()(pa_stream* stream) const
{
    pa_stream_set_state_callback(stream, nullptr, nullptr);
    pa_stream_set_read_callback(stream, nullptr, nullptr);
    pa_stream_set_write_callback(stream, nullptr, nullptr);
    pa_stream_disconnect(stream);
    pa_stream_unref(stream);
}

void PulseConnection::MainloopDeleter::operator()(pa_threaded_mainloop* mainloop) const
{
    pa_threaded_mainloop_stop(mainloop);
    pa_threaded_mainloop_free(mainloop);
}

void PulseConnection::ContextDeleter::operator()(pa_context* context) const
{
    pa_context_set_state_callback(context, nullptr, nullptr);
    pa_context_set_subscribe_callback(context, nullptr, nullptr);
    pa_context_disconnect(context);
    pa_context_unref(context);
}

PulseConnection::Lock::Lock(const PulseConnection& connection) : Mainloop(connection.Mainloop.get())
{
    pa_threaded_mainloop_lock(Mainloop);
}

PulseConnection::Lock::~Lock()
{
    pa_threaded_mainloop_unlock(Mainloop);
}

PulseConnection::PulseConnection() : Mainloop(pa_threaded_mainloop_new())
{
    if (Mainloop && pa_threaded_mainloop_start(Mainloop.get()) < 0)
        Mainloop.reset();
}

PulseConnection::~PulseConnection()
{
    if (!Mainloop)
        return;
    {
        Lock lock(*this);
        Ctx.reset();
    }
    Mainloop.reset();
}

void PulseConnection::Connect(StateCallback onState, SubscribeCallback onEvent, void* owner, const char* mediaRole)
{
    Ctx.reset();
    pa_proplist* properties = ProgramProperties(mediaRole);
    Ctx.reset(pa_context_new_with_proplist(pa_threaded_mainloop_get_api(Mainloop.get()), ProgramName, properties));
    pa_proplist_free(properties);
    if (!Ctx)
        return;
    pa_context_set_state_callback(Ctx.get(), onState, owner);
    OnEvent = onEvent;
    Owner = owner;
    pa_context_set_subscribe_callback(
        Ctx.get(),
        [](pa_context* context, pa_subscription_event_type_t type, std::uint32_t index, void* self) {
            const auto* connection = static_cast<const PulseConnection*>(self);
            connection->OnEvent(context, int(type), index, connection->Owner);
        },
        this);
    // No autospawn: starting a server is the desktop's business, and it could block.
    pa_context_connect(Ctx.get(), nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr);
}

void PulseConnection::Disconnect()
{
    Ctx.reset();
}

int PulseConnection::State() const
{
    return Ctx ? pa_context_get_state(Ctx.get()) : PA_CONTEXT_FAILED;
}

bool PulseConnection::Ready() const
{
    return State() == PA_CONTEXT_READY;
}

std::string PulseConnection::LostReason() const
{
    int error = Ctx ? pa_context_errno(Ctx.get()) : PA_ERR_INTERNAL;
    if (error == PA_OK)
        error = PA_ERR_CONNECTIONTERMINATED;
    return pa_strerror(error);
}

pa_proplist* PulseConnection::ProgramProperties(const char* mediaRole)
{
    pa_proplist* properties = pa_proplist_new();
    pa_proplist_sets(properties, PA_PROP_APPLICATION_NAME, ProgramName);
    pa_proplist_sets(properties, PA_PROP_APPLICATION_ID, "nl.hollomark.Velmo");
    pa_proplist_sets(properties, PA_PROP_APPLICATION_ICON_NAME, "velmo");
    if (mediaRole)
        pa_proplist_sets(properties, PA_PROP_MEDIA_ROLE, mediaRole);
    return properties;
}

void PulseConnection::Forget(pa_operation* operation)
{
    if (operation)
        pa_operation_unref(operation);
}
