// Asks the device for its API version and shows it.
(function () {
  const target = document.getElementById("api-version");
  fetch("/api/version")
    .then((response) => {
      if (!response.ok) throw new Error("HTTP " + response.status);
      return response.json();
    })
    .then((body) => {
      target.textContent = body.api_semver || "unknown";
    })
    .catch((error) => {
      target.textContent = "not available (" + error.message + ")";
    });
})();
