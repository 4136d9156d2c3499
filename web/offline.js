// Starts the site's service worker (web/service-worker.js), which keeps the
// site for use offline, where the browser has them: not on a page opened
// from the file system, nor on one served over plain HTTP from elsewhere
// than this machine. Once the page has loaded, so that the worker's first
// fetch of the whole site does not slow the page's own. Where it cannot, or
// the server has none, the pages work as they do without it, from the
// server, so a failure is not the page's.
if ('serviceWorker' in navigator) {
  window.addEventListener('load', function() {
    navigator.serviceWorker.register('service-worker.js').catch(function() {});
  });
}
