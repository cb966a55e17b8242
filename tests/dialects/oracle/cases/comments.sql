select /* a /* nested */ b */ a -- tail
from t
