// Runs in a script world of its own, which the page's scripts cannot reach: only the DJ's own clicks
// on owner links and submissions of the owner form become owner actions.
new QWebChannel(qt.webChannelTransport, function (channel) {
    const owner = channel.objects.owner;
    const ownerAddress = (text) => typeof text === "string" && text.startsWith("tavik://");

    document.addEventListener("click", function (event) {
        const link = event.target.closest ? event.target.closest("a") : null;
        if (!link || !ownerAddress(link.getAttribute("href")))
            return;
        event.preventDefault();
        if (event.isTrusted)
            owner.act(link.getAttribute("href"), "");
    }, true);

    // Qt 6.4 cannot hand a form's POST body of a custom address to the program, so the form is
    // serialised here, as a browser would send it.
    document.addEventListener("submit", function (event) {
        const form = event.target;
        if (!ownerAddress(form.getAttribute("action")))
            return;
        event.preventDefault();
        if (event.isTrusted)
            owner.act(form.getAttribute("action"), new URLSearchParams(new FormData(form)).toString());
    }, true);
});
