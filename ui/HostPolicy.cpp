#include "ui/HostPolicy.h"

#include "ui/Placement.h"
#include "ui/Prompts.h"
#include "ui/WindowFrame.h"

#include <QTimer>

QRect WindowPlacing::placeOn(const QRect &outer, const QRect &available) const
{
    return placement::fitOnScreen(outer, available);
}

void PictureTiming::afterPicture(QWindow *window, QObject *context, std::function<void()> then)
{
    Q_UNUSED(window);
    QTimer::singleShot(0, context, std::move(then));
}

namespace {

HostPolicy &handedIn()
{
    static HostPolicy policy;
    return policy;
}

} // namespace

HostPolicy HostPolicy::completed() const
{
    static const auto designedPlaces = std::make_shared<WindowPlacing>();
    static const auto iconFirst = std::make_shared<PictureTiming>();
    // The frames are looked for each time: which there are depends on the application's platform.
    return {frames ? frames : platformFrames(), placing ? placing : designedPlaces,
            pictures ? pictures : iconFirst, modalLoops ? modalLoops : ownLoops()};
}

HostPolicy hostPolicy()
{
    return handedIn().completed();
}

void setHostPolicy(HostPolicy policy)
{
    handedIn() = std::move(policy);
}
