// Hands the core's notifications to the pages on the user-interface thread.
#pragma once

#include "protocol/notify.h"

namespace qlx::ui
{

class ConfigPage;
class ImportPage;

// Post() runs on the receive thread, on workers and on the user-interface
// thread; it only queues a call into the page's thread and never waits. A
// queued call whose page has gone is dropped with the page. Install with
// CStationLink::SetSink; remove it before the pages are destroyed.
class PageSink final : public INotifySink
{
public:
    PageSink(ConfigPage* configPage, ImportPage* importPage);
    void Post(SNotification note) override;

private:
    ConfigPage* m_configPage = nullptr;
    ImportPage* m_importPage = nullptr;
};

} // namespace qlx::ui
