// Stands in for the front end until its build output exists: shows which route this window shows.
document.getElementById('route').textContent = location.pathname + location.search;
