"""The parts of the benchmark driver (driver.py) and of the web one
(web_driver.py): programs, display sessions, measures, report, sizes. They
import programs and one another, never a driver."""
