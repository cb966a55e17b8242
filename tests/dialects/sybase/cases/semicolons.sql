;; select a from t ;;
